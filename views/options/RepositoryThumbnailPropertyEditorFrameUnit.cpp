/*
 * Supplies the translated caption of the page TRepositoryThumbnailPropertyEditorFrame and enters
 * its class in the class registry or removes it. The initializing and finalizing functions belong
 * together as a pair.
 */
#include "views/options/RepositoryThumbnailPropertyEditorFrameUnit.h"

#include "framework/Localizer.h"
#include "framework/vcl/ClassRegistry.h"

namespace {

constexpr TResourceString SRepositoryThumbCaption{"RepositoryThumbnailPropertyEditorFrameUnit.SRepositoryThumbCaption",
                                                  "Ablage - Thumbnails"};

}  // namespace

std::string TRepositoryThumbnailPropertyEditorFrame::GetFrameCaption() {
  return LoadResString(SRepositoryThumbCaption);
}

void InitializeRepositoryThumbnailPropertyEditorFrame() {
  RegisterClass(ClassOf<TRepositoryThumbnailPropertyEditorFrame>());
}

void FinalizeRepositoryThumbnailPropertyEditorFrame() {
  UnRegisterClass(ClassOf<TRepositoryThumbnailPropertyEditorFrame>());
}
