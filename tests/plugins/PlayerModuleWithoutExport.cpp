// A player module that lacks the player export.
extern "C" int PlayerModuleWithoutExportMarker() { return 1; }
