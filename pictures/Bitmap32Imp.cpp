/*
 * Carries out the work behind the interface methods: it keeps the reference count, turns interface
 * arguments and UTF-8 text into what TBitmap32 accepts, and loads, saves and clones bitmaps.
 * Drawing calls unwrap their IBitmap32 argument and end in the TBitmap32 method of the same name.
 * Loaders that go through a picture class decode into a separate object first and then assign it
 * to the bitmap. The two resampler functions at the end translate between an index and a class
 * name, and cloning uses them as a pair.
 */
#include "pictures/Bitmap32Imp.h"

#include "framework/InterfaceFactoryTools.h"
#include "framework/StreamImp.h"
#include "framework/StreamWrapper.h"
#include "framework/vcl/ByteCursor.h"
#include "framework/vcl/Graphic.h"
#include "framework/vcl/Picture.h"
#include "framework/vcl/SafeFileStream.h"
#include "pictures/BmpFormat.h"
#include "pictures/FontImp.h"
#include "pictures/GraphicEx.h"
#include "platform/ModuleResources.h"
#include "platform/StringConv.h"

#include <atomic>
#include <memory>

namespace {

// The resource type of bitmap resources.
constexpr const char* RT_BITMAP = "BITMAP";

TBitmap32* Arg(IBitmap32* bitmap) { return Bitmap32Of(bitmap); }

// The text after the last dot of the part after the last path separator; all
// of that part when it has no dot.
std::string ExtensionOf(const std::string& name) {
  // Both separators count, so a dot in a directory name is ignored: "a.b/photo" leaves "photo",
  // which has no dot and is returned whole.
  const std::size_t slash = name.find_last_of("/\\");
  const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  // The last dot decides: "x.tar.gz" gives "gz", and ".bmp" gives "bmp".
  const std::size_t dot = last.rfind('.');
  return dot == std::string::npos ? last : last.substr(dot + 1);
}

// The picture class for the extension in the program's picture-format list.
TGraphicClass GraphicClassFor(const std::string& extension) {
  // Without a format list the answer is null, which the caller treats like an unregistered
  // extension.
  return PictureFormats ? PictureFormats->GraphicClassFromExtension(extension) : nullptr;
}

// Being noreturn, it lets the caller go on with a class reference that is known to be non-null.
[[noreturn]] void UnknownFormat(const std::string& extension) {
  throw EInvalidGraphic("Unbekanntes Dateiformat \"" + extension + "\"");
}

}  // namespace

// --- life ---

TBitmap32Imp::TBitmap32Imp(bool referenceCounted) : FReferenceCounted(referenceCounted) {
  // The font object works on this bitmap's own Font() and reports changes through a callback that
  // captures this. That captured pointer is why the destructor has to detach it.
  FFontImp = NewObject<TFontImp>(&Font(), [this] { TBitmap32::UpdateFont(); });
  FFont = IPtr<IFont>(FFontImp);
}

TBitmap32Imp::~TBitmap32Imp() {
  // Holders of the font interface may outlive the bitmap and its font.
  FFontImp->Detach();
}

// Several bases lead to IInterface, so Via fixes the route through ISwitchableReference. An
// unknown iid sets *obj to null, so obj itself must be a valid pointer.
HRESULT TBitmap32Imp::QueryInterface(const TGUID& iid, void** obj) {
  if (::interface_table::Find<TBitmap32Imp, ISwitchableReference, IBitmap32Handles, IBitmap32Object, IBitmap32,
                              Via<IInterface, ISwitchableReference>>(this, iid, obj))
    return S_OK;
  *obj = nullptr;
  return E_NOINTERFACE;
}

std::int32_t TBitmap32Imp::AddRef() { return AtomicIncrement(FRefCount); }

// The decision uses the value returned by the decrement, not a second read of the field, so just
// one of several threads sees 0 and frees. The object may be gone after Free, hence the local
// count as result.
std::int32_t TBitmap32Imp::Release() {
  const std::int32_t count = AtomicDecrement(FRefCount);
  if (count == 0) Free();
  return count;
}

std::int32_t TBitmap32Imp::GetRefCount() const {
  // atomic_ref needs a non-const object, hence the const_cast; the count is only loaded, not
  // changed.
  return std::atomic_ref<std::int32_t>(const_cast<std::int32_t&>(FRefCount)).load(std::memory_order_acquire);
}

void TBitmap32Imp::AfterConstruction() {
  TBitmap32::AfterConstruction();
  // Lowers the count directly, because Release would free the new object on reaching 0. The count
  // goes 1, 0, and then 1 again when the creator takes the first reference.
  if (FReferenceCounted) AtomicDecrement(FRefCount);
}

void TBitmap32Imp::BeforeDestruction() {
  // An owned object skips the check, since its count still includes the owner's 1 when it is
  // freed.
  if (FReferenceCounted) {
    const std::int32_t count = GetRefCount();
    if (count != 0) throw Exception(StillReferencedMessage(count, ClassName()));
  }
  TBitmap32::BeforeDestruction();
}

TBitmap32Imp* TBitmap32Imp::CloneObject() {
  // Creation goes through the class reference of the actual object, so a derived class clones as
  // itself. The result is a raw pointer with count 0 or 1, depending on the life flag.
  TBitmap32Imp* copy = ClassTypeAs<TBitmap32ImpClass>()->CreateBitmap(FReferenceCounted);
  try {
    copy->TBitmap32::Assign(this);
    copy->TBitmap32::SetDrawMode(DrawMode());
    copy->TBitmap32::SetCombineMode(CombineMode());
    SetBitmap32Resampler(copy, GetResamplerIndex(this));
  } catch (...) {
    // Nobody else holds the half-made copy yet. Free works for both kinds: a reference-counted
    // copy stands at 0 here and passes the check in BeforeDestruction.
    copy->Free();
    throw;
  }
  return copy;
}

IPtr<IBitmap32> TBitmap32Imp::CloneInterface() { return GetBitmap32Interface(CloneObject()); }

IPtr<IBitmap32> GetBitmap32Interface(TBitmap32Imp* object) {
  if (!object) return nullptr;
  if (!object->FReferenceCounted) {
    // The owner's hold becomes the reference handed out.
    object->FReferenceCounted = true;
    // Attach adopts the existing count of 1 without adding to it. An extra AddRef would leave 2
    // with one holder, and the object would not be freed at that holder's Release.
    return IPtr<IBitmap32>::Attach(static_cast<IBitmap32*>(object));
  }
  // Here no owner's hold exists, so the new reference has to be counted: a fresh object goes from
  // 0 to 1.
  return IPtr<IBitmap32>(static_cast<IBitmap32*>(object));
}

// --- copying and drawing ---

void TBitmap32Imp::Assign(IBitmap32* Source) { TBitmap32::Assign(Arg(Source)); }

void TBitmap32Imp::Draw(std::int32_t DstX, std::int32_t DstY, IBitmap32* Src) { TBitmap32::Draw(DstX, DstY, Arg(Src)); }
void TBitmap32Imp::Draw(std::int32_t DstX, std::int32_t DstY, const TRect& SrcRect, IBitmap32* Src) {
  TBitmap32::Draw(DstX, DstY, SrcRect, Arg(Src));
}
void TBitmap32Imp::Draw(const TRect& DstRect, const TRect& SrcRect, IBitmap32* Src) {
  TBitmap32::Draw(DstRect, SrcRect, Arg(Src));
}
void TBitmap32Imp::Draw(const TRect& DstRect, const TRect& SrcRect, HDC hSrc) {
  // A null handle draws nothing; the check must come before the handle is dereferenced.
  if (hSrc) DrawFromPainter(DstRect, SrcRect, *hSrc);
}

void TBitmap32Imp::DrawTo(IBitmap32* Dst) { TBitmap32::DrawTo(Arg(Dst)); }
void TBitmap32Imp::DrawTo(IBitmap32* Dst, std::int32_t DstX, std::int32_t DstY, const TRect& SrcRect) {
  TBitmap32::DrawTo(Arg(Dst), DstX, DstY, SrcRect);
}
void TBitmap32Imp::DrawTo(IBitmap32* Dst, std::int32_t DstX, std::int32_t DstY) {
  TBitmap32::DrawTo(Arg(Dst), DstX, DstY);
}
void TBitmap32Imp::DrawTo(IBitmap32* Dst, const TRect& DstRect) { TBitmap32::DrawTo(Arg(Dst), DstRect); }
void TBitmap32Imp::DrawTo(IBitmap32* Dst, const TRect& DstRect, const TRect& SrcRect) {
  TBitmap32::DrawTo(Arg(Dst), DstRect, SrcRect);
}
void TBitmap32Imp::DrawTo(HDC hDst, std::int32_t DstX, std::int32_t DstY) {
  if (hDst) DrawToPainter(*hDst, DstX, DstY);
}
void TBitmap32Imp::DrawTo(HDC hDst, const TRect& DstRect, const TRect& SrcRect) {
  if (hDst) DrawToPainter(*hDst, DstRect, SrcRect);
}
// Drawing in tiles only saved memory of device contexts: one call does it here.
void TBitmap32Imp::TileTo(HDC hDst, const TRect& DstRect, const TRect& SrcRect) {
  if (hDst) DrawToPainter(*hDst, DstRect, SrcRect);
}

void TBitmap32Imp::FlipHorz(IBitmap32* Dst) { TBitmap32::FlipHorz(Arg(Dst)); }
void TBitmap32Imp::FlipVert(IBitmap32* Dst) { TBitmap32::FlipVert(Arg(Dst)); }
void TBitmap32Imp::Rotate90(IBitmap32* Dst) { TBitmap32::Rotate90(Arg(Dst)); }
void TBitmap32Imp::Rotate180(IBitmap32* Dst) { TBitmap32::Rotate180(Arg(Dst)); }
void TBitmap32Imp::Rotate270(IBitmap32* Dst) { TBitmap32::Rotate270(Arg(Dst)); }

// --- text ---

void TBitmap32Imp::Textout(std::int32_t X, std::int32_t Y, const std::string& Text) {
  TBitmap32::Textout(X, Y, Utf8ToUtf16(Text));
}
void TBitmap32Imp::Textout(std::int32_t X, std::int32_t Y, const TRect& ClipRect, const std::string& Text) {
  TBitmap32::Textout(X, Y, ClipRect, Utf8ToUtf16(Text));
}
void TBitmap32Imp::Textout(TRect& DstRect, std::uint32_t Flags, const std::string& Text) {
  TBitmap32::Textout(DstRect, Flags, Utf8ToUtf16(Text));
}
TSize TBitmap32Imp::TextExtent(const std::string& Text) { return TBitmap32::TextExtent(Utf8ToUtf16(Text)); }
std::int32_t TBitmap32Imp::TextHeight(const std::string& Text) { return TBitmap32::TextHeight(Utf8ToUtf16(Text)); }
std::int32_t TBitmap32Imp::TextWidth(const std::string& Text) { return TBitmap32::TextWidth(Utf8ToUtf16(Text)); }
void TBitmap32Imp::RenderText(std::int32_t X, std::int32_t Y, const std::string& Text, std::int32_t AALevel,
                              TColor32 Color) {
  TBitmap32::RenderText(X, Y, Utf8ToUtf16(Text), AALevel, Color);
}

IPtr<IFont> TBitmap32Imp::GetFont() { return FFont; }

// --- properties ---

TBitmapInfo TBitmap32Imp::GetBitmapInfo() {
  TBitmapInfo info;
  info.bmiHeader.biSize = sizeof(TBitmapInfoHeader);
  info.bmiHeader.biWidth = Width();
  info.bmiHeader.biHeight = -Height();  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  // Multiplying in 64 bits avoids signed overflow: 30000 by 30000 pixels need 3600000000 bytes,
  // too many for a signed 32-bit integer but not for this unsigned field. Rows of 4-byte pixels
  // need no padding.
  info.bmiHeader.biSizeImage =
      static_cast<std::uint32_t>(static_cast<std::uint64_t>(Width()) * static_cast<std::uint64_t>(Height()) * 4);
  return info;
}

std::int32_t TBitmap32Imp::GetResampler() { return GetResamplerIndex(this); }

void TBitmap32Imp::SetResampler(std::int32_t Value) { SetBitmap32Resampler(this, Value); }

// --- loading and saving ---

void TBitmap32Imp::LoadFromStream(IStream* Stream) {
  if (!Stream) RaiseStreamReadError("BMP");
  TIStreamWrapper stream(Stream);
  TBitmap32::LoadFromStream(stream);
}

bool TBitmap32Imp::LoadFromStreamByExtension(IStream* Stream, const std::string& Ext) {
  const TGraphicClass graphicClass = GraphicClassFor(Ext);
  // Stands before the stream check and outside the try, so an unknown extension throws even with a
  // null stream, while later failures answer false. ExtensionOf only shortens the text for the
  // message.
  if (!graphicClass) UnknownFormat(ExtensionOf(Ext));
  if (!Stream) return false;
  try {
    std::unique_ptr<TGraphic> graphic(CreateAs<TGraphic>(graphicClass));
    TIStreamWrapper stream(Stream);
    graphic->LoadFromStream(&stream);
    // Converts the whole picture before it touches this bitmap.
    TBitmap32::Assign(graphic.get());
    return true;
  } catch (...) {
    return false;
  }
}

void TBitmap32Imp::SaveToStream(IStream* Stream) {
  if (!Stream) throw EWriteError(SWriteError);
  TIStreamWrapper stream(Stream);
  TBitmap32::SaveToStream(stream);
}

void TBitmap32Imp::LoadFromFile(const std::string& FileName) {
  TPicture picture;
  picture.LoadFromFile(FileName);
  // Reached only when the file was read completely; an exception from the picture goes to the
  // caller and leaves this bitmap as it was.
  TBitmap32::Assign(&picture);
}

void TBitmap32Imp::SaveToFile(const std::string& FileName) {
  std::unique_ptr<TSafeFileStream> file(NewObject<TSafeFileStream>(FileName));
  TBitmap32::SaveToStream(*file);
  // An exception while writing skips this line, and the unique_ptr then deletes the stream
  // uncommitted.
  file->Commit();
}

bool TBitmap32Imp::LoadFromResourceID(TModuleHandle Instance, std::int32_t ResID) {
  // The number becomes its decimal text, so 101 looks up the resource named "101".
  return LoadFromResourceName(Instance, std::to_string(ResID));
}

bool TBitmap32Imp::LoadFromResourceName(TModuleHandle Instance, const std::string& ResName) {
  try {
    IPtr<TResourceStreamImp> resource = MakeRef<TResourceStreamImp>();
    if (!resource->LoadFromResourceName(Instance, ResName, RT_BITMAP)) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(resource->GetMemory());
    // A BITMAP resource holds a DIB without the file header, hence ReadDib instead of
    // LoadFromStream. The span points into the resource's memory, so the resource must stay alive
    // during the call.
    ReadDib(std::span(bytes, static_cast<std::size_t>(resource->GetSize())), *this);
    return true;
  } catch (...) {
    return false;
  }
}

bool TBitmap32Imp::LoadFromResource(TModuleHandle Instance, const std::string& ResName, const std::string& Ext) {
  try {
    IPtr<IResourceStream> resource = TryCreateInterface<IResourceStream>();
    if (!resource || !resource->LoadFromResourceName(Instance, ResName, RT_RCDATA)) return false;
    // The exception for an unknown extension is caught below, so here it ends as false too.
    return LoadFromStreamByExtension(resource.get(), Ext);
  } catch (...) {
    return false;
  }
}

// --- resampler index ---

void SetBitmap32Resampler(TBitmap32* bitmap, std::int32_t index) {
  if (!bitmap) return;
  // The order of both tables is the index contract and must match the numbers in
  // GetResamplerIndex.
  static const char* const kSimple[] = {"TNearestResampler", "TDraftResampler", "TLinearResampler"};
  static const char* const kKernels[] = {"TCosineKernel", "TSplineKernel", "TLanczosKernel", "TMitchellKernel"};
  if (index >= 0 && index <= 2) {
    bitmap->SetResamplerClassName(kSimple[index]);
  } else if (index >= 3 && index <= 6) {
    auto resampler = std::make_unique<TKernelResampler>();
    // Index 5, for example, picks entry 2, TLanczosKernel.
    resampler->SetKernelClassName(kKernels[index - 3]);
    resampler->SetKernelMode(kmDynamic);
    bitmap->SetResampler(std::move(resampler));
  }
}

std::int32_t GetResamplerIndex(const TBitmap32* bitmap) {
  if (!bitmap) return 0;
  const std::string name = bitmap->ResamplerClassName();
  if (name == "TDraftResampler") return 1;
  if (name == "TLinearResampler") return 2;
  if (name == "TKernelResampler") {
    // The cast relies on the class name just compared.
    const std::string kernel = static_cast<const TKernelResampler*>(bitmap->Resampler())->KernelClassName();
    if (kernel == "TCosineKernel") return 3;
    if (kernel == "TSplineKernel") return 4;
    if (kernel == "TLanczosKernel") return 5;
    if (kernel == "TMitchellKernel") return 6;
  }
  // A kernel resampler with an unlisted kernel also ends here, so setting the index just read
  // would replace it with TNearestResampler.
  return 0;
}

IPtr<IInterface> TIBitmap32Creator::CreateInterface() {
  // The new object starts at count 0, and GetBitmap32Interface takes the first reference.
  return Query<IInterface>(GetBitmap32Interface(NewObject<TBitmap32Imp>(true)));
}
