#pragma once
// The option page "Thumbnail - Caching": whether thumbnails are kept on disk,
// and whether in each folder or together in one cache folder.

#include "framework/ui/PropertyEditorFrame.h"

#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class TThumbnailCachingProperties;
class TVETDirectoryEdit;

class TPropertiesThumbnailCachingEditorFrame : public TPropertyEditorFrame {
  BV_CLASS(TPropertiesThumbnailCachingEditorFrame, TPropertyEditorFrame)
public:
  explicit TPropertiesThumbnailCachingEditorFrame(QWidget* parent);

  // "Thumbnail - Caching", translated.
  static std::string GetFrameCaption();

  void UpdateControls() override;

  TThumbnailCachingProperties* Edited() const;

  QGroupBox* GroupBox1;
  QLabel* NoteLabel;
  QCheckBox* CachingCheckBox;
  // Enabled only while caching is on.
  QGroupBox* GroupBox2;
  QRadioButton* PerFolderRadioButton;
  QRadioButton* CollectedRadioButton;
  // The cache folder; enabled only while the caches are stored together.
  TVETDirectoryEdit* FolderEdit;

private:
  void UpdateEnabling();
};

void InitializePropertiesThumbnailCachingEditorFrame();
void FinalizePropertiesThumbnailCachingEditorFrame();
