/*
 * Builds the logo window displayed while a show is being prepared and picks the picture for it.
 * ShowForShow reads the show's logo settings, fetches a picture through LoadShowLogo for the file
 * kind, and hands the result to ShowLogo, which makes the form with the factory from FormClass and
 * passes it to ShowForm. The form itself adds a frame and a waiting text to the base's additional
 * panel, and AlignControls stretches both over that panel.
 */
#include "playback/player/PlayerLogoUnit.h"

#include "framework/Localizer.h"
#include "framework/ui/DesignScaling.h"
#include "framework/vcl/Picture.h"
#include "pictures/BitmapTools.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowLogoProperties.h"

#include <QFrame>
#include <QLabel>

#include <exception>

namespace {

constexpr TResourceString SPreparingShow{"PlayerLogoUnit.SPreparingShow", "Bitte warten, Montra wird vorbereitet..."};

// Design-time metrics in pixels at 96 dots per inch.
constexpr int DesignPlayerLogoWidth = 247;
constexpr int DesignPlayerLogoHeight = 208;
constexpr int DesignPlayerLogoPanelHeight = 16;

}  // namespace

TPlayerLogoForm::TPlayerLogoForm() {
  setObjectName("PlayerLogoForm");
  const double scale = DesignScaleFactor(this);
  // The panel gets its height before the window is sized, because the window's height includes it:
  // at scale 1 that is 208 + 16 = 224.
  AdditionalPanel->resize(AdditionalPanel->width(), ScaleDesignLength(DesignPlayerLogoPanelHeight, scale));
  AdditionalPanel->setVisible(true);
  Shape1 = new QFrame(AdditionalPanel);
  Shape1->setObjectName("Shape1");
  // The shape's white brush and black pen.
  Shape1->setFrameStyle(QFrame::Box | QFrame::Plain);
  Shape1->setStyleSheet("QFrame#Shape1 { background: white; border: 1px solid black; }");
  // Created after Shape1 on the same parent, so Qt stacks the text above the white frame.
  Label1 = new QLabel(QString::fromStdString(LoadResString(SPreparingShow)), AdditionalPanel);
  Label1->setObjectName("Label1");
  Label1->setAlignment(Qt::AlignCenter);
  // Transparent: a label paints no background of its own.
  Label1->setAutoFillBackground(false);
  resize(ScaleDesignLength(DesignPlayerLogoWidth, scale),
         ScaleDesignLength(DesignPlayerLogoHeight, scale) + AdditionalPanel->height());
  // Needed here because a virtual call made while the base was being constructed could not reach
  // this override, and the two controls exist only now.
  AlignControls();
}

void TPlayerLogoForm::AlignControls() {
  // The base goes first, so that the panel's rectangle is read after the base has arranged its own
  // controls.
  TLogoForm::AlignControls();
  Shape1->setGeometry(AdditionalPanel->rect());
  Label1->setGeometry(AdditionalPanel->rect());
}

TLogoFormClass TPlayerLogoForm::FormClass() {
  return []() -> TLogoForm* { return new TPlayerLogoForm(); };
}

TLogoForm* TPlayerLogoForm::ShowLogo(bool modal, std::int32_t duration, std::unique_ptr<TGraphic> bitmap,
                                     bool freeOnClose) {
  return ShowForm(FormClass()(), modal, duration, std::move(bitmap), freeOnClose);
}

std::unique_ptr<TGraphic> TPlayerLogoForm::LoadShowLogo(TSlideShowLogoProperties& settings) {
  try {
    TPicture picture;
    picture.LoadFromFile(settings.GetFileName());
    std::unique_ptr<TBitmap32> source = GraphicToBitmap32(picture.GetGraphic());
    if (!source || source->Empty()) return nullptr;
    TBitmap32 canvas;
    canvas.SetSize(source->Width(), source->Height());
    // The black ground must be in place before blending: fully transparent pixels of the picture
    // then come out black, and half-transparent white comes out as a middle grey.
    canvas.Clear(clBlack32);
    source->SetDrawMode(dmBlend);
    canvas.Draw(0, 0, source.get());
    std::unique_ptr<TBitmap> bitmap = Bitmap32ToBitmap(&canvas);
    return std::unique_ptr<TGraphic>(bitmap.release());
  } catch (const std::exception&) {
    // Null is the only sign of a failed load; ShowForShow goes on with it as if no picture had
    // been given.
    return nullptr;
  }
}

TLogoForm* TPlayerLogoForm::ShowForShow(bool modal, bool freeOnClose, TSlideShow* show) {
  TSlideShowLogoProperties* settings = show != nullptr ? show->LogoProperties() : nullptr;
  if (settings == nullptr || settings->LogoKind == lkNone) return nullptr;
  std::unique_ptr<TGraphic> bitmap;
  // For kinds other than lkFile the bitmap stays null, and the window is still requested with the
  // same duration.
  if (settings->LogoKind == lkFile) bitmap = LoadShowLogo(*settings);
  return ShowLogo(modal, settings->LogoDuration, std::move(bitmap), freeOnClose);
}
