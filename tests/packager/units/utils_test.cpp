/*
 * Checks that qvUtils message boxes print to standard error, with "Error:" before the text or the
 * AppTitle when one is set, and that GetTempDir takes TMPDIR only when it is an absolute path,
 * ending it with a slash.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "qvSysUtils.h"
#include "qvUtils.h"

TEST(Utils, ErrorBoxWritesToStandardError) {
  testing::internal::CaptureStderr();
  qvUtils::ErrorBox("Image directory is not exists!");
  qvUtils::AppTitle = "Tarvex";
  qvUtils::ErrorBox("x");
  qvUtils::AppTitle.clear();
  // MB_YESNO is answered with IDYES without asking, and with AppTitle cleared the text is printed
  // alone.
  EXPECT_EQ(qvUtils::MsgBox(0, "", "plain", qvUtils::MB_YESNO), qvUtils::IDYES);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Image directory is not exists!\nTarvex: x\nplain\n");
}

TEST(Utils, Folders) {
  const char* old = std::getenv("TMPDIR");
  std::string saved = old ? old : "";
  setenv("TMPDIR", "/var/tmp", 1);
  EXPECT_EQ(qvUtils::GetTempDir(), "/var/tmp/");
  setenv("TMPDIR", "/var/tmp/", 1);
  EXPECT_EQ(qvUtils::GetTempDir(), "/var/tmp/");
  setenv("TMPDIR", "relative", 1);
  EXPECT_EQ(qvUtils::GetTempDir(), "/tmp/");
  unsetenv("TMPDIR");
  EXPECT_EQ(qvUtils::GetTempDir(), "/tmp/");
  // TMPDIR is set back only if it was set before; otherwise the unsetenv above already leaves it
  // unset as it was.
  if (old) setenv("TMPDIR", saved.c_str(), 1);
  EXPECT_EQ(qvUtils::GetWindowsDir(), qvSysUtils::GetCurrentDir());
}
