// A temporary folder per test, removed with everything in it afterwards.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

// Each test gets a fresh folder, made in SetUp and removed recursively in TearDown. The helpers
// build paths inside that folder and read or write whole files as raw bytes.
class TempDirTest : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qvunits.XXXXXX";
    // mkdtemp replaces the six X characters in place, so tmpl then holds the created folder's
    // path. A null return ends SetUp before dir_ is set.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir_ + "'";
    // A removal that fails is reported as a test failure rather than passed over.
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << dir_;
  }
  // Path of name inside the test's folder.
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::string p = Path(name);
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the path is returned.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static bool Exists(const std::string& path) {
    struct stat st;
    // lstat does not follow symbolic links, so a link whose target is gone still counts as
    // existing.
    return lstat(path.c_str(), &st) == 0;
  }
  std::string dir_;
};
