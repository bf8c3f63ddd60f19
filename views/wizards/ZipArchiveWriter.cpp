/*
 * Wraps one libzip archive at a time: Open starts it, the Add methods queue entries, and Commit
 * writes them or Discard drops them.
 */
#include "views/wizards/ZipArchiveWriter.h"

#include <zip.h>

#include <utility>

TZipArchiveWriter::~TZipArchiveWriter() { Discard(); }

// An archive still open from an earlier call is dropped first.
bool TZipArchiveWriter::Open(const std::string& fileName) {
  Discard();
  int error = 0;
  FArchive = zip_open(fileName.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  return FArchive != nullptr;
}

bool TZipArchiveWriter::AddFile(const std::string& name, const std::string& sourceFile) {
  if (FArchive == nullptr) return false;
  zip_source_t* source = zip_source_file(FArchive, sourceFile.c_str(), 0, -1);
  if (source == nullptr) return false;
  // On success libzip takes over the source; only after a failure does it still belong to this
  // method.
  if (zip_file_add(FArchive, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
    zip_source_free(source);
    return false;
  }
  return true;
}

bool TZipArchiveWriter::AddFolder(const std::string& name) {
  return FArchive != nullptr && zip_dir_add(FArchive, name.c_str(), ZIP_FL_ENC_UTF_8) >= 0;
}

// Call it after Open: without an open archive the function is merely stored, and Open does not
// register it.
void TZipArchiveWriter::SetProgress(std::function<void(double fraction)> onProgress) {
  FOnProgress = std::move(onProgress);
  if (FArchive == nullptr) return;
  if (FOnProgress)
    zip_register_progress_callback_with_state(FArchive, 0.01, &TZipArchiveWriter::ProgressCallback, nullptr, this);
  else
    zip_register_progress_callback_with_state(FArchive, 0.01, nullptr, nullptr, nullptr);
}

void TZipArchiveWriter::ProgressCallback(zip*, double fraction, void* data) {
  auto* writer = static_cast<TZipArchiveWriter*>(data);
  if (writer->FOnProgress) writer->FOnProgress(fraction);
}

bool TZipArchiveWriter::Commit() {
  if (FArchive == nullptr) return false;
  // A failed zip_close leaves the archive open, so it still has to be discarded.
  if (zip_close(FArchive) != 0) {
    Discard();
    return false;
  }
  FArchive = nullptr;
  return true;
}

void TZipArchiveWriter::Discard() {
  if (FArchive == nullptr) return;
  zip_discard(FArchive);
  FArchive = nullptr;
}
