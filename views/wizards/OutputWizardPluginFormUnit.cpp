/*
 * Shows a modal chooser of output entries as tiles and runs the one the user opens. Execute
 * gathers the entries from the plug-in factory, shows the top folder and then loops: each round
 * runs the dialog, and OpenFocused either moves to another folder or leaves a runnable entry in
 * FEntryToRun and ends the round. Execute then runs that entry with the dialog closed and starts
 * another round if it did not succeed. ShowFolder rebuilds the tree from FEntries, while
 * FFolderHistory holds the path to the folder on display and has to be updated before ShowFolder
 * is called.
 */
#include "views/wizards/OutputWizardPluginFormUnit.h"

#include "framework/InterfaceFactoryTools.h"
#include "framework/Localizer.h"
#include "framework/ui/DesignScaling.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/ui/QtText.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "views/wizards/CatalogTree.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

constexpr TResourceString SCaption{"OutputWizardPluginFormUnit.SCaption", "Ausgabe-Assistent"};
constexpr TResourceString SChoose{"OutputWizardPluginFormUnit.SChoose", "&Wählen Sie das gewünschte Ausgabeformat:"};
constexpr TResourceString SCancel{"OutputWizardPluginFormUnit.SCancel", "&Abbrechen"};
constexpr TResourceString SOpen{"OutputWizardPluginFormUnit.SOpen", "&Öffnen"};
constexpr TResourceString SNeedsSlideShow{
    "OutputWizardPluginFormUnit.SNeedsSlideShow",
    "Dieses Plugin benötigt eine nicht leere Montra. Laden Sie eine Montra oder fügen Sie Bilder oder andere "
    "Objekte in Ihre Montra ein."};

// Focuses the tree's first row once the folder is laid out.
const QEvent::Type FocusFirstRowEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

constexpr int IconSize = 48;
// The tiles' designed width, and the most they widen for a long caption (three
// columns still fit beside the logo).
constexpr int DesignTileWidth = 94;
constexpr int MaxTileWidth = 140;

// An entry that gives no list at all counts as not listing the folder.
bool ListsFolder(IOutputWizardPlugin* entry, const TGUID& folder) {
  IPtr<IGUIDList> folders = entry->GetFolderIDs();
  return folders && folders->IndexOf(folder) >= 0;
}

// A missing list and an empty one mean the same here: the entry belongs to no folder and so
// appears at the top level.
bool ListsNoFolder(IOutputWizardPlugin* entry) {
  IPtr<IGUIDList> folders = entry->GetFolderIDs();
  return !folders || folders->GetCount() == 0;
}

TColor32 ToColor32(const QColor& colour) {
  return Color32(static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
                 static_cast<std::uint8_t>(colour.blue()), static_cast<std::uint8_t>(colour.alpha()));
}

// Gives null for a missing node, for a node without data and for data of another type, so callers
// need only one check.
TOutputWizardTileData* TileData(TWizardCatalogNode* node) {
  return node ? dynamic_cast<TOutputWizardTileData*>(node->Data) : nullptr;
}

}  // namespace

// Builds the widgets, wires the tree's callbacks to this dialog and lays everything out. No
// entries are loaded here: the tree stays empty until ShowFolder is called.
TSelectPluginForm::TSelectPluginForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      FEntries(NewObject<TInterfaceList>()),
      FFolderHistory(NewObject<TInterfaceList>()) {
  setObjectName(QStringLiteral("SelectPluginForm"));
  setWindowTitle(Q(LoadResString(SCaption)));
  setFixedSize(617, 401);

  auto* logoPanel = new QFrame(this);
  logoPanel->setFrameShape(QFrame::Panel);
  logoPanel->setFrameShadow(QFrame::Sunken);
  LogoImage = new QLabel(logoPanel);
  LogoImage->setObjectName(QStringLiteral("LogoImage"));
  LogoImage->setFixedSize(135, 323);
  LogoImage->setAlignment(Qt::AlignCenter);
  auto* logoLayout = new QVBoxLayout(logoPanel);
  logoLayout->setContentsMargins(2, 2, 2, 2);
  logoLayout->addWidget(LogoImage);

  PluginsCatalogTree = new TCatalogTree(this);
  PluginsCatalogTree->setObjectName(QStringLiteral("PluginsCatalogTree"));
  PluginsCatalogTree->SetCellWidth(DesignTileWidth);
  // Only the height follows the screen's resolution.
  PluginsCatalogTree->SetCellHeight(ScaleDesignLength(80, DesignScaleFactor(this)));
  PluginsCatalogTree->SetCatalogAppearance(caIndividual);
  // Both drawing callbacks set customDraw after painting, to report that the cell has been drawn
  // here.
  PluginsCatalogTree->OnDrawCatalogNodeThumbnail = [this](TCatalogTree*, QPainter& painter, TWizardCatalogNode* node,
                                                          const QRect& rect, int row, int column, bool& customDraw) {
    DrawTileThumbnail(painter, node, rect, row, column);
    customDraw = true;
  };
  PluginsCatalogTree->OnDrawCatalogNodeText = [this](TCatalogTree*, QPainter& painter, TWizardCatalogNode* node,
                                                     const QRect& rect, int row, int column, std::uint32_t flags,
                                                     bool& customDraw) {
    DrawTileText(painter, node, rect, row, column, flags);
    customDraw = true;
  };
  PluginsCatalogTree->OnDblClick = [this](TCatalogTree*) { OpenFocused(); };

  CaptionLabel = new QLabel(Q(LoadResString(SChoose)), this);
  // The "&" in the label's text makes Alt+W a shortcut, and as the label's buddy the tree receives
  // the focus.
  CaptionLabel->setBuddy(PluginsCatalogTree);
  CancelButton = new QPushButton(Q(LoadResString(SCancel)), this);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  OpenButton = new QPushButton(Q(LoadResString(SOpen)), this);
  OpenButton->setObjectName(QStringLiteral("OpenButton"));
  // Enter presses this button unless another auto-default button of the dialog has the focus.
  OpenButton->setDefault(true);
  // Cancelling leaves FEntryToRun null, which is how Execute tells it from an entry waiting to be
  // run.
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(OpenButton, &QPushButton::clicked, this, [this] { OpenFocused(); });

  auto* right = new QVBoxLayout;
  right->addWidget(CaptionLabel);
  right->addWidget(PluginsCatalogTree, 1);
  auto* upper = new QHBoxLayout;
  upper->addWidget(logoPanel);
  upper->addLayout(right, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(CancelButton);
  buttons->addStretch(1);
  buttons->addWidget(OpenButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(upper, 1);
  layout->addLayout(buttons);

  // Comes after LogoImage has its fixed size, because the picture is scaled to exactly that size.
  LoadLogo();
}

// The tree is a child widget, which Qt deletes only in the base class destructor, after this
// class's own members are gone. Clearing it here releases the tiles' references while the dialog
// is still whole.
TSelectPluginForm::~TSelectPluginForm() {
  // The tiles hold entries of plug-in libraries: they go with the dialog.
  PluginsCatalogTree->Clear();
  FFolderHistory->Clear();
  FEntries->Clear();
}

// Any failure, whether a missing resource, an empty picture or an exception while drawing, ends in
// the catch below: a beep, and the label stays without a picture. The dialog remains usable.
void TSelectPluginForm::LoadLogo() {
  try {
    IPtr<IBitmap32> picture = CreateInterfaceAs<IBitmap32>();
    if (!picture->LoadFromResource(HInstance(), "MontraMasterLogo", "JPG") || picture->Empty())
      throw Exception("Kein Logo");
    IPtr<IBitmap32> sized = CreateInterfaceAs<IBitmap32>();
    sized->SetSize(LogoImage->width(), LogoImage->height());
    picture->SetResampler(sfMitchell);
    // The whole picture is stretched over the whole label, 135 by 323, so its proportions change
    // if they differ from the label's.
    sized->Draw(sized->BoundsRect(), picture->BoundsRect(), picture.get());
    QPixmap pixmap(LogoImage->size());
    // A new QPixmap has undefined content, so it is cleared before anything is blended onto it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    sized->DrawTo(&painter, 0, 0);
    // Painting has to end before the label takes the pixmap.
    painter.end();
    LogoImage->setPixmap(pixmap);
  } catch (...) {
    QApplication::beep();
  }
}

// Each call starts afresh at the top folder with newly made entries. Within one call the loop
// keeps the folder and the tiles between rounds.
bool TSelectPluginForm::Execute() {
  FFolderHistory->Clear();
  FEntries->Clear();
  GatherEntries();
  ShowFolder(TGUID{});
  for (;;) {
    PluginsCatalogTree->setFocus();
    // Reset before each round, so that a non-null value after exec can only come from OpenFocused
    // in this round.
    FEntryToRun = nullptr;
    FInModalLoop = true;
    const int result = exec();
    FInModalLoop = false;
    // No entry is waiting, so the user closed the dialog and its own result is the answer.
    if (!FEntryToRun) return result == QDialog::Accepted;
    // The tiles stay as they were: an entry that did not succeed brings the
    // dialog back at the same folder.
    const IPtr<IRunnableOutputWizardPlugin> runnable = std::move(FEntryToRun);
    if (RunEntry(runnable.get())) return true;
  }
}

// Turns every exception of an entry into a message and the answer false, so that the callers bring
// the dialog back. The messages use the dialog's parent because the dialog itself is hidden while
// an entry runs.
bool TSelectPluginForm::RunEntry(IRunnableOutputWizardPlugin* runnable) {
  try {
    return runnable->Run();
  } catch (const std::exception& error) {
    ShowMessageBox(std::string("Exception: ") + error.what(), mtError, MsgDlgButtons(mbOK), parentWidget());
  } catch (...) {
    ShowMessageBox("Exception: ", mtError, MsgDlgButtons(mbOK), parentWidget());
  }
  return false;
}

// Fills a local list and puts it into FEntries only at the end, so an exception on the way leaves
// the former list in place. Without a factory the result is an empty list, not null.
void TSelectPluginForm::GatherEntries() {
  IPtr<IInterfaceList> entries(NewObject<TInterfaceList>());
  if (IPtr<IPluginInterfaceFactory> factory = GetPluginFactory()) {
    IPtr<IInterfaceList> made = factory->CreateAll(IIDOf<IOutputWizardPlugin>());
    for (int i = 0; made && i < made->GetCount(); ++i)
      if (IPtr<IOutputWizardPlugin> entry = made->GetAs<IOutputWizardPlugin>(i)) entries->Add(entry.get());
  }
  // A folder no entry lists (itself included) is left out.
  int i = 0;
  // Deleting moves the next entry to index i, so i advances only when the entry stays.
  while (i < entries->GetCount()) {
    IPtr<IFolderOutputWizardPlugin> folder = entries->GetAs<IFolderOutputWizardPlugin>(i);
    // Entries that are not folders keep this value and are never removed.
    bool listed = true;
    if (folder) {
      const TGUID id = folder->GetFolderID();
      listed = false;
      for (int j = 0; j < entries->GetCount() && !listed; ++j)
        listed = ListsFolder(entries->GetAs<IOutputWizardPlugin>(j).get(), id);
    }
    if (listed)
      ++i;
    else
      entries->Delete(i);
  }
  FEntries = entries;
}

// Makes a new list in the order of FEntries. An entry that lists several folders turns up in each
// of them, and one that lists none only at the top.
IPtr<IInterfaceList> TSelectPluginForm::GetFolderEntries(const TGUID& folder) {
  IPtr<IInterfaceList> result(NewObject<TInterfaceList>());
  const bool top = folder == TGUID{};
  for (int i = 0; i < FEntries->GetCount(); ++i) {
    IPtr<IOutputWizardPlugin> entry = FEntries->GetAs<IOutputWizardPlugin>(i);
    if (!entry) continue;
    if (ListsFolder(entry.get(), folder) || (top && ListsNoFolder(entry.get()))) result->Add(entry.get());
  }
  return result;
}

// Only demos can be hidden, and two demos with the same identifier do not hide each other. Each
// demo asked about makes a new instance of every registered entry, so the cost grows with demos
// times entries.
bool TSelectPluginForm::IsHiddenDemo(IOutputWizardPlugin* entry) {
  if (!Query<IDemoOutputWizardPlugin>(entry)) return false;
  IPtr<IPluginInterfaceFactory> factory = GetPluginFactory();
  if (!factory) return false;
  // A real entry of the same identifier, registered anywhere, hides the demo.
  const std::string identifier = entry->GetIdentifier();
  IPtr<IInterfaceList> all = factory->CreateAll(IIDOf<IOutputWizardPlugin>());
  for (int i = 0; all && i < all->GetCount(); ++i) {
    IPtr<IOutputWizardPlugin> other = all->GetAs<IOutputWizardPlugin>(i);
    if (other && !Query<IDemoOutputWizardPlugin>(other) && other->GetIdentifier() == identifier) return true;
  }
  return false;
}

// Clearing the tree destroys the tile that was just opened, so a caller must hold its own
// reference to that tile's entry, as OpenFocused does. The folder history is left alone here.
void TSelectPluginForm::ShowFolder(const TGUID& folder) {
  TCatalogTree* tree = PluginsCatalogTree;
  tree->Clear();
  // The groups by category name, compared without regard to case.
  std::vector<std::pair<QString, TInternalCatalog*>> groups;
  // Null tells the caller that the category has no group yet.
  auto findGroup = [&groups](const std::string& name) -> TInternalCatalog* {
    const QString key = QString::fromStdString(name);
    for (const auto& [groupName, catalog] : groups)
      if (groupName.compare(key, Qt::CaseInsensitive) == 0) return catalog;
    return nullptr;
  };
  // The node owns the data object, which in turn holds a reference to the entry, so both last
  // until the tree is cleared.
  auto addTile = [](TInternalCatalog* group, IOutputWizardPlugin* entry, bool showHint) {
    TWizardCatalogNode* node = group->AddNode();
    node->Caption = entry->GetName();
    node->HintText = entry->GetDescription();
    node->ShowHint = showHint;
    auto* data = new TOutputWizardTileData;
    data->Entry = entry;
    data->Icon = entry->GetIcon();
    node->Data = data;
    node->OwnsData = true;
  };

  TInternalCatalog* untitled = tree->AddCatalog();
  untitled->Appearance = caInvisible;
  // Stored under an empty name, so entries without a category find this group and appear first,
  // with no divider above them.
  groups.emplace_back(QString(), untitled);
  // Below the top level the first tile leads back up; it is made for this display only and never
  // enters FEntries.
  if (folder != TGUID{}) {
    IPtr<IOutputWizardPlugin> levelUp(NewObject<TLevelUpFolderOutputWizardPlugin>());
    addTile(untitled, levelUp.get(), false);
  }

  IPtr<IInterfaceList> entries = GetFolderEntries(folder);
  for (int i = 0; i < entries->GetCount(); ++i) {
    IPtr<IOutputWizardPlugin> entry = entries->GetAs<IOutputWizardPlugin>(i);
    if (!entry || IsHiddenDemo(entry.get())) continue;
    const std::string category = entry->GetCategory();
    TInternalCatalog* group = findGroup(category);
    // A new category takes two catalogs: one that only shows the heading and one that holds the
    // tiles. Entries of the categories "Plugins", "Export" and "plugins" give two headings, since
    // the third joins the first group, and the heading keeps the spelling met first.
    if (!group) {
      TInternalCatalog* divider = tree->AddCatalog();
      divider->Appearance = caDivider;
      divider->Caption = category;
      group = tree->AddCatalog();
      group->Appearance = caInvisible;
      groups.emplace_back(QString::fromStdString(category), group);
    }
    addTile(group, entry.get(), true);
  }
  // Tiles widen until every caption shows whole in the desktop's font, an
  // em clear of its neighbours' captions: closer, two captions side by side
  // read as one line.
  const int captionRoom = QFontMetrics(tree->font()).horizontalAdvance(QLatin1Char('M'));
  // Runs after the loop, when all captions of the folder are in the tree.
  tree->SetCellWidth(tree->CellWidthFittingCaptions(DesignTileWidth, MaxTileWidth, captionRoom));
  tree->UpdateCatalogRows();
  // A posted event is delivered once control is back in the event loop, for the first folder
  // inside exec. Qt takes ownership of the event and deletes it.
  QCoreApplication::postEvent(this, new QEvent(FocusFirstRowEvent));
}

void TSelectPluginForm::customEvent(QEvent* event) {
  if (event->type() == FocusFirstRowEvent) {
    // A folder without rows has no cell to focus.
    if (PluginsCatalogTree->RowCount() > 0) PluginsCatalogTree->SetFocusedCell(0, 1, 1);
    return;
  }
  QDialog::customEvent(event);
}

// Reached from the button and from a double click. An entry that is both runnable and a folder is
// treated as runnable, because that is asked first.
void TSelectPluginForm::OpenFocused() {
  setResult(0);
  TOutputWizardTileData* data = TileData(PluginsCatalogTree->GetFocusedCatalogNode());
  if (!data || !data->Entry) return;
  // This reference keeps the entry alive when ShowFolder clears the tile that holds it.
  IPtr<IOutputWizardPlugin> entry = data->Entry;

  if (IPtr<IRunnableOutputWizardPlugin> runnable = Query<IRunnableOutputWizardPlugin>(entry)) {
    // Checked while the dialog is still open, so the message appears over it and the user can
    // choose something else.
    if (runnable->NeedsSlideShow()) {
      // Calling an empty std::function would throw, so an unset callback counts as no slideshow.
      TSlideShow* slideShow = CurrentSlideShow ? CurrentSlideShow() : nullptr;
      if (!slideShow || slideShow->Objects()->Count() == 0) {
        ShowMessageBox(LoadResString(SNeedsSlideShow), mtInformation, MsgDlgButtons(mbOK), this);
        return;
      }
    }
    if (FInModalLoop) {
      FEntryToRun = runnable;
      // The code Rejected is not reported as the outcome: Execute looks at FEntryToRun first.
      done(QDialog::Rejected);
      return;
    }
    // Shown without a modal loop: shown again afterwards only when it was
    // shown before.
    const bool wasVisible = isVisible();
    hide();
    if (RunEntry(runnable.get())) {
      accept();
      return;
    }
    if (wasVisible) show();
    return;
  }

  if (IPtr<IFolderOutputWizardPlugin> folder = Query<IFolderOutputWizardPlugin>(entry)) {
    if (!Query<ILevelUpFolderOutputWizardPlugin>(entry)) {
      // The last item of the history is the folder on display, so the list is the path from the
      // top down to it.
      FFolderHistory->Add(folder.get());
      ShowFolder(folder->GetFolderID());
      return;
    }
    // Drops the folder on display, which makes its parent the last item. With the history A, B the
    // first step up leaves A and shows A; the second leaves nothing and shows the top level.
    if (FFolderHistory->GetCount() > 0) FFolderHistory->Delete(FFolderHistory->GetCount() - 1);
    if (FFolderHistory->GetCount() == 0)
      ShowFolder(TGUID{});
    else
      ShowFolder(Query<IFolderOutputWizardPlugin>(FFolderHistory->Last())->GetFolderID());
  }
}

// Works in two layers: the icon is scaled onto a transparent square and tinted if highlighted,
// then blended onto an opaque square in the tree's colour, which is painted in one go.
void TSelectPluginForm::DrawTileThumbnail(QPainter& painter, TWizardCatalogNode* node, const QRect& rect, int row,
                                          int column) {
  const QColor treeColour = PluginsCatalogTree->palette().color(QPalette::Base);
  painter.fillRect(rect, treeColour);
  // Centred across the cell and set at its top: a cell 94 wide leaves (94 - 48) / 2 = 23 pixels on
  // each side, one 140 wide leaves 46.
  const QRect square(rect.left() + (rect.width() - IconSize) / 2, rect.top(), IconSize, IconSize);
  TOutputWizardTileData* data = TileData(node);
  IPtr<IBitmap32> icon = data ? data->Icon : nullptr;
  // A crossed square stands in for a missing or empty icon.
  if (!icon || icon->Empty()) {
    painter.setPen(Qt::black);
    painter.drawLine(square.topLeft(), square.bottomRight());
    painter.drawLine(square.topRight(), square.bottomLeft());
    return;
  }
  IPtr<IBitmap32> picture = CreateInterfaceAs<IBitmap32>();
  picture->SetSize(IconSize, IconSize);
  // White with alpha 0, so whatever the icon does not cover stays transparent for the second
  // blend.
  picture->Clear(0x00FFFFFF);
  icon->SetDrawMode(dmBlend);
  icon->SetResampler(sfMitchell);
  picture->Draw(picture->BoundsRect(), icon->BoundsRect(), icon.get());
  const bool highlighted = PluginsCatalogTree->IsFocusedSelected() && row == PluginsCatalogTree->FocusedRow() &&
                           column == PluginsCatalogTree->FocusedColumn();
  if (highlighted) {
    // The highlight colour at alpha 100 over the picture, where the picture is.
    const QColor highlight = PluginsCatalogTree->palette().color(QPalette::Highlight);
    TColor32* bits = picture->GetBits();
    for (int i = 0; i < IconSize * IconSize; ++i) {
      const TColor32 pixel = bits[i];
      // Moves a channel 100/255 of the way to the highlight: from 200 towards 50 gives 200 - 58 =
      // 142, as the division drops the fraction. The result lies between both values and so fits a
      // byte. Alpha is kept, which leaves transparent pixels transparent.
      auto mix = [](int from, int to) { return static_cast<std::uint8_t>(from + (to - from) * 100 / 255); };
      bits[i] = Color32(mix(static_cast<int>(pixel >> 16 & 0xFF), highlight.red()),
                        mix(static_cast<int>(pixel >> 8 & 0xFF), highlight.green()),
                        mix(static_cast<int>(pixel & 0xFF), highlight.blue()), static_cast<std::uint8_t>(pixel >> 24));
    }
  }
  IPtr<IBitmap32> shown = CreateInterfaceAs<IBitmap32>();
  shown->SetSize(IconSize, IconSize);
  // The forced top byte makes the background fully opaque, whatever alpha the palette colour has.
  shown->Clear(ToColor32(treeColour) | 0xFF000000);
  picture->SetDrawMode(dmBlend);
  shown->Draw(0, 0, picture.get());
  shown->DrawTo(&painter, square.left(), square.top());
}

// Reads the caption straight from the node, so it needs one. Filling the cell first also wipes a
// highlight left from an earlier focus.
void TSelectPluginForm::DrawTileText(QPainter& painter, TWizardCatalogNode* node, const QRect& rect, int row,
                                     int column, std::uint32_t flags) {
  const QPalette colours = PluginsCatalogTree->palette();
  painter.fillRect(rect, colours.color(QPalette::Base));
  const QString caption = QString::fromStdString(node->Caption);
  const bool highlighted = PluginsCatalogTree->IsFocusedSelected() && row == PluginsCatalogTree->FocusedRow() &&
                           column == PluginsCatalogTree->FocusedColumn();
  if (highlighted) {
    // Only the caption's own area is highlighted, widened by 2 pixels on each side: a text of 60
    // by 14 gets a box of 64 by 18. Measuring and drawing must use the same flags, or the box
    // would miss the text.
    const QRect own = TCatalogTree::FlaggedTextBounds(painter.font(), rect, caption, flags);
    painter.fillRect(own.adjusted(-2, -2, 2, 2), colours.color(QPalette::Highlight));
    painter.setPen(colours.color(QPalette::HighlightedText));
  } else {
    painter.setPen(colours.color(QPalette::WindowText));
  }
  TCatalogTree::DrawFlaggedText(painter, rect, caption, flags);
}
