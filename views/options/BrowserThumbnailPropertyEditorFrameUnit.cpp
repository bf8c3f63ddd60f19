/*
 * Puts the thumbnail page's class into the class registry at start and removes it at the end.
 */
#include "views/options/BrowserThumbnailPropertyEditorFrameUnit.h"

#include "framework/vcl/ClassRegistry.h"

void InitializeBrowserThumbnailPropertyEditorFrame() { RegisterClass(ClassOf<TThumbnailPropertyEditorFrame>()); }

void FinalizeBrowserThumbnailPropertyEditorFrame() { UnRegisterClass(ClassOf<TThumbnailPropertyEditorFrame>()); }
