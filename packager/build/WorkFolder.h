// The build's work folder in the temporary folder. It is made under a name
// of its own (qvFileUtils::CreateUniqueDirectory) and marked by a file that
// the build holds locked for its whole life, so that a later build tells
// it from the work folder of a build that was killed outright (which
// nothing else would ever remove) without guessing from its age.
#pragma once

#include <string>

namespace Build {

class TWorkFolder {
 public:
  TWorkFolder() = default;
  TWorkFolder(const TWorkFolder&) = delete;
  TWorkFolder& operator=(const TWorkFolder&) = delete;
  ~TWorkFolder() { Release(); }

  // Removes from TempDir the work folders of builds that are no longer
  // running: folders of the work folders' naming, of this user, holding the
  // mark, which no build holds. Anything else is left as it is. How many.
  static int RemoveLeftOver(const std::string& TempDir);

  // Makes a new work folder in TempDir and holds it; its name, or empty
  // (errno telling why) when it cannot be made. A file system without locks
  // gets an unheld folder, which a later build leaves alone.
  std::string Create(const std::string& TempDir);

  // Lets the folder go, once it is removed.
  void Release();

  static constexpr const char* MarkName = "build.lock";

 private:
  int Mark = -1;
};

}  // namespace Build
