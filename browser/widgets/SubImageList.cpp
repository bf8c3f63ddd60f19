/*
 * Keeps a list of picture names and, beside it, one rendered cell per name in the base image list.
 * Adding a name renders its cell through AppendRendered, RenderInto, GetImage and Draw; inserting,
 * moving or replacing a name renders all cells again through Rebuild. Names have to change before
 * their cells, because Draw looks the name up by index. Draw fetches a stretched copy from the
 * shared list, fades that copy when disabled and blends it centred into the cell.
 */
#include "browser/widgets/SubImageList.h"

#include "framework/InterfaceFactoryTools.h"
#include "framework/vcl/Strings.h"
#include "pictures/Bitmap32.h"

#include <QPainter>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// On a scale of 0 to 255, so about 0.196 of the full saturation.
constexpr std::int32_t kDisabledSaturationDrop = 50;
constexpr std::uint32_t kDisabledMasterAlpha = 128;

// HSL with all three parts in 0..255, as the picture tools count them.
void RGBToHSL(int r, int g, int b, double& h, double& s, double& l) {
  // The arithmetic runs in fractions: h, s and l leave here between 0 and 1. Pure red gives h 0, s
  // 1 and l 0.5.
  const double rf = r / 255.0, gf = g / 255.0, bf = b / 255.0;
  const double maxC = std::max({rf, gf, bf}), minC = std::min({rf, gf, bf});
  const double delta = maxC - minC;
  l = (maxC + minC) / 2;
  if (delta == 0) {
    h = s = 0;
    return;
  }
  s = l <= 0.5 ? delta / (maxC + minC) : delta / (2 - maxC - minC);
  // The hue is first counted in sixths of the colour circle. With red highest and blue above green
  // the difference is negative, so 6 is added to keep it on the circle.
  if (maxC == rf)
    h = (gf - bf) / delta + (gf < bf ? 6 : 0);
  else if (maxC == gf)
    h = (bf - rf) / delta + 2;
  else
    h = (rf - gf) / delta + 4;
  h /= 6;
}

double HueToChannel(double p, double q, double t) {
  // The callers pass the hue shifted by a third either way, which can leave 0..1; one turn brings
  // it back.
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

std::uint8_t ToByte(double value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value * 255), 0L, 255L)); }

TColor32 HSLToColor32(double h, double s, double l, std::uint8_t alpha) {
  if (s <= 0) {
    const std::uint8_t grey = ToByte(l);
    return Color32(grey, grey, grey, alpha);
  }
  // q is the highest and p the lowest channel value. Pure red after the disabled drop has s =
  // 205/255 and l = 0.5, so q is 230/255 and p is 25/255, and the colour becomes 230, 25, 25.
  const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
  const double p = 2 * l - q;
  return Color32(ToByte(HueToChannel(p, q, h + 1.0 / 3)), ToByte(HueToChannel(p, q, h)),
                 ToByte(HueToChannel(p, q, h - 1.0 / 3)), alpha);
}

bool SameName(const std::string& a, const std::string& b) {
  return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

// The picture as a QImage whose alpha is what a blend would use: the
// pixel's own (none for an opaque picture) times the master alpha.
QImage BlendImageOf(const TBitmap32& bitmap) {
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_ARGB32);
  const bool opaque = bitmap.DrawMode() == dmOpaque;
  // Capped at 255 so that the product below, divided by 255 with rounding, still fits a byte.
  const std::uint32_t master = std::min<std::uint32_t>(bitmap.MasterAlpha(), 255);
  for (int y = 0; y < bitmap.Height(); ++y) {
    const TColor32* from = bitmap.ScanLine(y);
    auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < bitmap.Width(); ++x) {
      const std::uint32_t alpha = opaque ? 255u : AlphaComponent(from[x]);
      to[x] = qRgba(RedComponent(from[x]), GreenComponent(from[x]), BlueComponent(from[x]),
                    int((alpha * master + 127) / 255));
    }
  }
  return image;
}

TBitmap32* ObjectOf(IBitmap32* bitmap) {
  // The interface reference ends with this function, so the returned object is only borrowed: the
  // caller has to keep its own reference to the bitmap while using it.
  IPtr<IBitmap32Object> object = Query<IBitmap32Object>(bitmap);
  return object ? object->GetObject() : nullptr;
}

}  // namespace

// Changes the bitmap in place, and a second call would lower the saturation again, so hand it a
// copy and never the shared list's own picture.
void MakeDisabledBitmap32(IBitmap32* Bitmap) {
  if (!Bitmap) return;
  TBitmap32* bitmap = ObjectOf(Bitmap);
  if (!bitmap) return;
  if (TColor32* bits = bitmap->Bits()) {
    const std::size_t count = std::size_t(bitmap->Width()) * std::size_t(bitmap->Height());
    for (std::size_t i = 0; i < count; ++i) {
      double h, s, l;
      RGBToHSL(RedComponent(bits[i]), GreenComponent(bits[i]), BlueComponent(bits[i]), h, s, l);
      if (s == 0) continue;  // grey has no saturation to lose
      s = std::max(0.0, s - kDisabledSaturationDrop / 255.0);
      bits[i] = HSLToColor32(h, s, l, AlphaComponent(bits[i]));
    }
  }
  // Replaces whatever master alpha the picture had; the two are not multiplied.
  bitmap->SetMasterAlpha(kDisabledMasterAlpha);
  // Master alpha only counts for a blended picture.
  if (bitmap->DrawMode() == dmOpaque) {
    bitmap->SetDrawMode(dmBlend);
    if (TColor32* bits = bitmap->Bits()) {
      const std::size_t count = std::size_t(bitmap->Width()) * std::size_t(bitmap->Height());
      for (std::size_t i = 0; i < count; ++i) bits[i] |= 0xFF000000u;  // it showed fully opaque
    }
  }
  bitmap->Changed();
}

TSubImageList::TSubImageList() : TSubImageList(16, 16) {}

TSubImageList::TSubImageList(int width, int height) : TCustomImageList(width, height) {
  // Without a factory the shared list stays nil. Names can still be added, with transparent cells,
  // until SetImageList supplies a list and renders them again.
  if (IPtr<IInterfaceFactory> factory = GetInterfaceFactory())
    FImageList = Query<IImageList>(factory->FindInterface(IIDOf<IBaseImageList>()).get());
}

TSubImageList::~TSubImageList() = default;

HRESULT TSubImageList::QueryInterface(const TGUID& iid, void** obj) {
  // The class inherits IInterface along two paths, so a request for it is answered by way of
  // ISubImageList to give one definite pointer.
  if (::interface_table::Find<TSubImageList, ISubImageList, ISubImageListBitmaps, Via<IInterface, ISubImageList>>(
          this, iid, obj))
    return S_OK;
  *obj = nullptr;
  return E_NOINTERFACE;
}

void TSubImageList::CheckIndex(std::int32_t Index, std::int32_t Limit) const {
  // Limit itself is already outside. With three names, Insert passes 4 and accepts 0 to 3, while
  // Delete passes 3 and accepts 0 to 2.
  if (Index < 0 || Index >= Limit)
    throw EStringListError("Listenindex überschreitet das Maximum (" + std::to_string(Index) + ")");
}

std::int32_t TSubImageList::Add(const std::string& Name) {
  // The name goes in first: rendering an index beyond the names would paint its number instead of
  // a picture.
  FImageNames.push_back(Name);
  const auto index = static_cast<std::int32_t>(FImageNames.size()) - 1;
  AppendRendered(index);
  return index;
}

void TSubImageList::Insert(std::int32_t Index, const std::string& Name) {
  CheckIndex(Index, GetCount() + 1);
  FImageNames.insert(FImageNames.begin() + Index, Name);
  Rebuild();
}

void TSubImageList::Delete(std::int32_t Index) {
  CheckIndex(Index, GetCount());
  FImageNames.erase(FImageNames.begin() + Index);
  // The other cells stay as they are, so only this one is removed; the check covers a base list
  // that holds fewer images than there are names.
  if (Index < Count()) TCustomImageList::Delete(Index);
}

void TSubImageList::Move(std::int32_t CurIndex, std::int32_t NewIndex) {
  // Equal indexes return before the range checks and therefore never raise.
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex, GetCount());
  CheckIndex(NewIndex, GetCount());
  std::string name = FImageNames[std::size_t(CurIndex)];
  FImageNames.erase(FImageNames.begin() + CurIndex);
  // NewIndex is the final position, counted after the removal: moving 0 to 2 in a, b, c leaves b,
  // c and puts a at the end.
  FImageNames.insert(FImageNames.begin() + NewIndex, std::move(name));
  // Keeps the images in the order of the names.
  Rebuild();
}

std::int32_t TSubImageList::IndexOf(const std::string& Name) {
  for (std::size_t i = 0; i < FImageNames.size(); ++i)
    if (SameName(FImageNames[i], Name)) return static_cast<std::int32_t>(i);
  return -1;
}

void TSubImageList::Replace(std::int32_t Index, const std::string& Name) {
  CheckIndex(Index, GetCount());
  FImageNames[std::size_t(Index)] = Name;
  Rebuild();
}

void TSubImageList::Rebuild() {
  // Empties only the rendered cells; the names stay and drive the loop.
  Clear();
  for (std::int32_t i = 0; i < GetCount(); ++i) AppendRendered(i);
}

void TSubImageList::SetImageList(IImageList* Value) {
  FImageList = Value;
  Rebuild();
}

void TSubImageList::GetBitmap(std::int32_t Index, IPtr<IBitmap32>& Bitmap) {
  // Cleared first, so that an early return hands back nil rather than the caller's old picture.
  Bitmap = nullptr;
  if (!FImageList || Index < 0 || Index >= GetCount()) return;
  FImageList->GetBitmapByName(FImageNames[std::size_t(Index)], Bitmap);
}

void TSubImageList::SetImageNames(const std::vector<std::string>& names) {
  FImageNames = names;
  Rebuild();
}

void TSubImageList::SetSize(int width, int height) {
  if (width == GetWidth() && height == GetHeight()) return;
  TCustomImageList::SetSize(width, height);
  Rebuild();
}

void TSubImageList::Draw(QPainter& painter, int X, int Y, std::int32_t Index, bool Enabled) {
  if (!FImageList) return;
  if (Index < 0 || Index >= GetCount()) {
    painter.save();
    // The box is four cells wide and high, 64 x 64 for cells of 16, to give the digits room beyond
    // a small cell.
    painter.drawText(QRect(X, Y, std::max(GetWidth(), 1) * 4, std::max(GetHeight(), 1) * 4),
                     Qt::AlignLeft | Qt::AlignTop, QString::number(Index));
    painter.restore();
    return;
  }
  IPtr<IBitmap32> picture;
  FImageList->GetStretchedCopy(FImageNames[std::size_t(Index)], GetWidth(), GetHeight(), true, false, 0, picture);
  TBitmap32* bitmap = picture ? ObjectOf(picture.get()) : nullptr;
  if (!bitmap || bitmap->Empty()) return;
  // Safe to alter here only because GetStretchedCopy gave this call its own picture.
  if (!Enabled && FAutoDisable) MakeDisabledBitmap32(picture.get());
  // Centred; an odd difference leaves the extra pixel right and below.
  const int left = X + (GetWidth() - bitmap->Width()) / 2;
  // Integer division: a picture 11 high in a cell of 16 starts 2 down and leaves 3 below.
  const int top = Y + (GetHeight() - bitmap->Height()) / 2;
  painter.drawImage(left, top, BlendImageOf(*bitmap));
}

QImage TSubImageList::GetImage(std::int32_t Index, bool Enabled) {
  QImage image(GetWidth(), GetHeight(), QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, and Draw may paint nothing at all.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  Draw(painter, 0, 0, Index, Enabled);
  painter.end();
  return image;
}

QIcon TSubImageList::GetIcon(std::int32_t Index) {
  QIcon icon;
  icon.addPixmap(GetPixmap(Index, true), QIcon::Normal);
  // Without this second pixmap Qt derives the disabled look from the normal one.
  if (FAutoDisable) icon.addPixmap(GetPixmap(Index, false), QIcon::Disabled);
  return icon;
}

void TSubImageList::RenderInto(std::int32_t Index, TBitmap* target) {
  QImage image;
  try {
    image = GetImage(Index, true);
  } catch (const std::exception&) {
    image = QImage(GetWidth(), GetHeight(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
  }
  target->SetPixelFormat(pf32bit);
  target->SetSize(image.width(), image.height());
  const auto rowBytes = static_cast<std::size_t>(image.width()) * 4;
  // Copied row by row, since the two images need not store their rows in the same order or
  // spacing; both use four bytes per pixel.
  for (int y = 0; y < image.height(); ++y) std::memcpy(target->ScanLine(y), image.constScanLine(y), rowBytes);
}

void TSubImageList::AppendRendered(std::int32_t Index) {
  TBitmap work;
  RenderInto(Index, &work);
  // The cell keeps its alpha; an empty cell (no picture) needs a mask, as
  // the base class takes an all-transparent image for an opaque one.
  bool anyAlpha = false;
  // Byte 3 of each pixel is its alpha. The search stops at the first pixel that is not fully
  // transparent.
  for (int y = 0; y < work.GetHeight() && !anyAlpha; ++y)
    for (int x = 0; x < work.GetWidth() && !anyAlpha; ++x) anyAlpha = work.ScanLine(y)[x * 4 + 3] != 0;
  if (anyAlpha) {
    TCustomImageList::Add(&work, nullptr);
  } else {
    TBitmap mask;
    mask.SetPixelFormat(pf32bit);
    mask.SetSize(work.GetWidth(), work.GetHeight());
    // An all-white mask marks the whole cell as see-through.
    for (int y = 0; y < mask.GetHeight(); ++y) std::memset(mask.ScanLine(y), 0xFF, std::size_t(mask.GetWidth()) * 4);
    TCustomImageList::Add(&work, &mask);
  }
}
