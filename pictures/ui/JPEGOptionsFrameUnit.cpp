/*
 * Builds the panel of JPEG save options and keeps it in step with the plugin being edited. The
 * constructor creates the controls, fits them to their texts and only then connects their signals,
 * so values set while building reach no handler. SetPlugin carries the plugin's settings into the
 * controls; the handlers carry user edits back, each writing one setting and then calling
 * DoChange. FFilling separates the two directions: while it is set, the handlers return before
 * touching the plugin. Without a JPEG plugin, edits change the controls alone.
 */
#include "pictures/ui/JPEGOptionsFrameUnit.h"

#include "framework/Localizer.h"
#include "framework/vcl/ClassRegistry.h"
#include "pictures/JPEGSavePlugin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>

namespace {

constexpr TResourceString SJpegQuality{"JPEGOptionsFrameUnit.SJpegQuality", "Qualität:"};
constexpr TResourceString SJpegProgressive{"JPEGOptionsFrameUnit.SJpegProgressive", "Progressiv       "};
constexpr TResourceString SJpegSmoothing{"JPEGOptionsFrameUnit.SJpegSmoothing", "Glättung:"};
constexpr TResourceString SJpegOptimalHuffman{"JPEGOptionsFrameUnit.SJpegOptimalHuffman",
                                              "Optimale Huffman-Kompression "};
constexpr TResourceString SJpegColorSpace{"JPEGOptionsFrameUnit.SJpegColorSpace", "Farbraum:"};
constexpr TResourceString SJpegDCTMethod{"JPEGOptionsFrameUnit.SJpegDCTMethod", "DCT Methode:"};
// The items in the order of the writer's stored numbers.
constexpr TResourceString JpegColorSpaceItems[] = {
    {"JPEGOptionsFrameUnit.SJpegColorSpaceRGB", "RGB"},
    {"JPEGOptionsFrameUnit.SJpegColorSpaceGray", "Graustufen"},
    {"JPEGOptionsFrameUnit.SJpegColorSpaceYCbCr", "YCbCr (empfohlen)"},
    {"JPEGOptionsFrameUnit.SJpegColorSpaceCMYK", "CMYK"},
    {"JPEGOptionsFrameUnit.SJpegColorSpaceYCbCrK", "YCbCrK"},
};
// The position is the number handed to SetDCTMethod, so picking the third item stores 2.
// Reordering or inserting items changes what stored settings show.
constexpr TResourceString JpegDCTMethodItems[] = {
    {"JPEGOptionsFrameUnit.SJpegDCTSlow", "Langsam"},
    {"JPEGOptionsFrameUnit.SJpegDCTFast", "Schnell"},
    {"JPEGOptionsFrameUnit.SJpegDCTFloat", "Gleitkomma (empfohlen)"},
};

// fromStdString reads the bytes as UTF-8, so the umlauts need the resource text in that encoding.
QString JpegText(const TResourceString& text) { return QString::fromStdString(LoadResString(text)); }

QLabel* NewJpegLabel(const TResourceString& text, QWidget* parent, int x, int y) {
  auto* label = new QLabel(JpegText(text), parent);
  label->setGeometry(x, y, 80, 18);
  return label;
}

// The parent owns the box. A new QSpinBox stands at 0, so a minimum of 1 already moves its value
// here, before any handler is connected.
QSpinBox* NewJpegSpinEdit(QWidget* parent, const char* name, int x, int y, int minimum, int maximum) {
  auto* edit = new QSpinBox(parent);
  edit->setObjectName(name);
  edit->setGeometry(x, y, 56, 22);
  edit->setRange(minimum, maximum);
  return edit;
}

// Adding the first item to an empty box selects it, so a new frame shows item 0 until SetPlugin
// picks the stored one.
QComboBox* NewJpegComboBox(QWidget* parent, const char* name, int y, const TResourceString* items, int count) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  box->setGeometry(92, y, 150, 22);
  for (int i = 0; i < count; ++i) box->addItem(JpegText(items[i]));
  return box;
}

}  // namespace

TJPEGOptionsFrame::TJPEGOptionsFrame(QWidget* parent) : TPicFormatOptionsFrame(parent) {
  resize(250, 178);
  QualityLabel = NewJpegLabel(SJpegQuality, this, 8, 11);
  QualityEdit = NewJpegSpinEdit(this, "QualityEdit", 92, 8, 1, 100);
  QualityTrackBar = new QSlider(Qt::Horizontal, this);
  QualityTrackBar->setObjectName("QualityTrackBar");
  QualityTrackBar->setRange(1, 100);
  QualityTrackBar->setGeometry(152, 10, 90, 20);
  ProgressiveCheckBox = new QCheckBox(JpegText(SJpegProgressive), this);
  ProgressiveCheckBox->setObjectName("ProgressiveCheckBox");
  ProgressiveCheckBox->setGeometry(8, 38, 234, 20);
  SmoothingLabel = NewJpegLabel(SJpegSmoothing, this, 8, 67);
  SmoothingEdit = NewJpegSpinEdit(this, "SmoothingEdit", 92, 64, 0, 100);
  OptimalHuffmanCheckBox = new QCheckBox(JpegText(SJpegOptimalHuffman), this);
  OptimalHuffmanCheckBox->setObjectName("OptimalHuffmanCheckBox");
  OptimalHuffmanCheckBox->setGeometry(8, 94, 234, 20);
  ColorSpaceLabel = NewJpegLabel(SJpegColorSpace, this, 8, 125);
  ColorSpaceComboBox = NewJpegComboBox(this, "ColorSpaceComboBox", 122, JpegColorSpaceItems,
                                       static_cast<int>(std::size(JpegColorSpaceItems)));
  DCTMethodLabel = NewJpegLabel(SJpegDCTMethod, this, 8, 153);
  DCTMethodComboBox = NewJpegComboBox(this, "DCTMethodComboBox", 150, JpegDCTMethodItems,
                                      static_cast<int>(std::size(JpegDCTMethodItems)));

  // Measures size hints and positions, so all controls and their texts must exist by now.
  FitControlsToTheirTexts();

  connect(QualityEdit, &QSpinBox::valueChanged, this, [this](int value) { QualityChange(value); });
  connect(QualityTrackBar, &QSlider::valueChanged, this, [this](int value) { QualityChange(value); });
  // toggled also fires when SetPlugin calls setChecked; the FFilling test keeps that from counting
  // as an edit. The handlers below rely on the same test.
  connect(ProgressiveCheckBox, &QCheckBox::toggled, this, [this](bool checked) {
    if (FFilling || !Edited()) return;
    Edited()->SetProgressive(checked);
    DoChange();
  });
  connect(SmoothingEdit, &QSpinBox::valueChanged, this, [this](int value) {
    if (FFilling || !Edited()) return;
    Edited()->SetSmoothing(value);
    DoChange();
  });
  connect(OptimalHuffmanCheckBox, &QCheckBox::toggled, this, [this](bool checked) {
    if (FFilling || !Edited()) return;
    Edited()->SetOptimalHuffman(checked);
    DoChange();
  });
  // The index is -1 when nothing is selected; the cast would turn that into 255, so it is dropped
  // first.
  connect(ColorSpaceComboBox, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (FFilling || !Edited() || index < 0) return;
    Edited()->SetColorSpace(static_cast<std::uint8_t>(index));
    DoChange();
  });
  connect(DCTMethodComboBox, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (FFilling || !Edited() || index < 0) return;
    Edited()->SetDCTMethod(static_cast<std::uint8_t>(index));
    DoChange();
  });
}

void TJPEGOptionsFrame::FitControlsToTheirTexts() {
  // The design's widths suit a narrow Windows font; the desktop's may be
  // wider. Labels, boxes and check boxes widen to their texts, the columns
  // move along and the frame grows around them.
  int labelWidth = 80;
  for (QLabel* label : {QualityLabel, SmoothingLabel, ColorSpaceLabel, DCTMethodLabel})
    labelWidth = std::max(labelWidth, label->sizeHint().width());
  // Left margin, label and gap: the minimum label width of 80 gives the design's 92, a label of
  // 110 gives 122.
  const int column = 8 + labelWidth + 4;
  for (QLabel* label : {QualityLabel, SmoothingLabel, ColorSpaceLabel, DCTMethodLabel})
    label->resize(labelWidth, std::max(label->height(), label->sizeHint().height()));
  for (QWidget* edit : {static_cast<QWidget*>(QualityEdit), static_cast<QWidget*>(SmoothingEdit)})
    edit->setGeometry(column, edit->y(), std::max(edit->width(), edit->sizeHint().width()), edit->height());
  // QRect's right() is the last pixel inside, so 5 leaves a gap of 4: an edit at 92 with width 56
  // ends at 147 and the slider starts at 152.
  QualityTrackBar->move(QualityEdit->geometry().right() + 5, QualityTrackBar->y());
  for (QComboBox* box : {ColorSpaceComboBox, DCTMethodComboBox})
    box->setGeometry(column, box->y(), std::max(box->width(), box->sizeHint().width()),
                     std::max(box->height(), box->sizeHint().height()));
  for (QCheckBox* box : {ProgressiveCheckBox, OptimalHuffmanCheckBox})
    box->resize(std::max(box->width(), box->sizeHint().width()), box->height());
  const QRect used = childrenRect();
  // Again counted from the last pixel inside, 9 leaves a margin of 8: a slider ending at 241 gives
  // a width of 250. The frame only grows, never shrinks.
  resize(std::max(width(), used.right() + 9), std::max(height(), used.bottom() + 9));
}

// Null when there is no plugin or it is of another class, so callers test the result before use.
TPicFormatSaveJPEGPlugin* TJPEGOptionsFrame::Edited() const {
  return dynamic_cast<TPicFormatSaveJPEGPlugin*>(Plugin());
}

// Shared by both quality controls and SetPlugin. Dragging the slider to 70 sets the spin box to
// 70, stores 70 and reports one change.
void TJPEGOptionsFrame::QualityChange(int quality) {
  {
    // Without the blockers, setting the other control would signal back into this method and
    // report the same edit twice. They end with the inner block, before DoChange runs.
    const QSignalBlocker editBlocker(QualityEdit);
    const QSignalBlocker trackBlocker(QualityTrackBar);
    QualityEdit->setValue(quality);
    QualityTrackBar->setValue(quality);
  }
  // Tested after the controls are aligned, so they agree even while filling or without a JPEG
  // plugin.
  if (FFilling || !Edited()) return;
  Edited()->SetQuality(quality);
  DoChange();
}

void TJPEGOptionsFrame::SetPlugin(TPicFormatSavePlugin* plugin) {
  // Comes first because Edited looks at the plugin the base class holds.
  TPicFormatOptionsFrame::SetPlugin(plugin);
  TPicFormatSaveJPEGPlugin* edited = Edited();
  if (!edited) return;
  // Keeps filling from writing back. A stored smoothing of 120 shows as 100, the edit's maximum,
  // yet the plugin keeps 120 until the user changes it.
  FFilling = true;
  QualityChange(edited->GetQuality());
  ProgressiveCheckBox->setChecked(edited->GetProgressive());
  SmoothingEdit->setValue(edited->GetSmoothing());
  OptimalHuffmanCheckBox->setChecked(edited->GetOptimalHuffman());
  // A stored number without an item shows none.
  ColorSpaceComboBox->setCurrentIndex(edited->GetColorSpace() < ColorSpaceComboBox->count() ? edited->GetColorSpace()
                                                                                            : -1);
  // With three items, a stored 5 selects -1 and leaves the box blank; the plugin keeps the 5 until
  // an item is picked.
  DCTMethodComboBox->setCurrentIndex(edited->GetDCTMethod() < DCTMethodComboBox->count() ? edited->GetDCTMethod() : -1);
  FFilling = false;
}

// Enters the frame in the class registry; FinalizeJPEGOptionsFrame takes the same class out again,
// so the calls belong in pairs.
void InitializeJPEGOptionsFrame() { RegisterClass(ClassOf<TJPEGOptionsFrame>()); }

void FinalizeJPEGOptionsFrame() { UnRegisterClass(ClassOf<TJPEGOptionsFrame>()); }
