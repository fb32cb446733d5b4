// The broker's address, the bench's name and the password file.
#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "lab/LabOptions.h"
#include "support/ScopedWorkDir.h"

namespace {

struct UrlCase {
  const char* url;
  bool valid;
  bool tls;
  const char* user;
  const char* host;
  int port;
};

TEST(BrokerUrl, ReadsEveryFormAndRefusesTheRest) {
  const UrlCase cases[] = {
      {"mqtt://broker", true, false, "", "broker", 1883},
      {"mqtts://broker", true, true, "", "broker", 8883},
      {"mqtt://lab@broker.example:1884", true, false, "lab", "broker.example", 1884},
      {"mqtts://bench-7@10.0.0.2:18883", true, true, "bench-7", "10.0.0.2", 18883},
      {"mqtt://[::1]:1883", true, false, "", "::1", 1883},
      {"mqtt://[fe80::1]", true, false, "", "fe80::1", 1883},
      {"http://broker", false},
      {"mqtt://", false},
      {"mqtt://broker:0", false},
      {"mqtt://broker:65536", false},
      {"mqtt://broker:12a", false},
      {"mqtt://broker:", false},
      {"mqtt://@broker", false},
      {"mqtt://user:secret@broker", false},
      {"mqtt://broker/topic", false},
      {"mqtt://[::1", false},
      {"MQTT://broker", false},
  };
  for (const UrlCase& c : cases) {
    std::string error;
    const auto address = ParseBrokerUrl(c.url, &error);
    ASSERT_EQ(address.has_value(), c.valid) << c.url << ": " << error;
    if (!c.valid) {
      EXPECT_FALSE(error.empty()) << c.url;
      continue;
    }
    EXPECT_EQ(address->tls, c.tls) << c.url;
    EXPECT_EQ(address->user, c.user) << c.url;
    EXPECT_EQ(address->host, c.host) << c.url;
    EXPECT_EQ(address->port, c.port) << c.url;
  }
}

TEST(BrokerUrl, KeyLeavesTheUserOut) {
  EXPECT_EQ(ParseBrokerUrl("mqtts://lab@broker:9000", nullptr)->Key(), "mqtts://broker:9000");
  EXPECT_EQ(ParseBrokerUrl("mqtt://[::1]", nullptr)->Key(), "mqtt://[::1]:1883");
}

TEST(BenchName, IsOneTopicLevel) {
  for (const char* good : {"bench-1", "Prüfstand 3", "a", "line.2_left"}) EXPECT_TRUE(IsBenchName(good)) << good;
  for (const std::string& bad : {std::string(), std::string("a/b"), std::string("a+"), std::string("#"),
                                 std::string("tab\there"), std::string("\xff"), std::string(65, 'x')})
    EXPECT_FALSE(IsBenchName(bad)) << bad;
  EXPECT_TRUE(IsBenchName(DefaultBenchName()));
}

class PasswordFileTest : public ::testing::Test {
 protected:
  void Write(const std::string& text, mode_t mode) {
    std::ofstream(path_) << text;
    ::chmod(path_.c_str(), mode);
  }
  ScopedWorkDir dir_;
  std::string path_ = (dir_.Path() / "mqtt-password").string();
};

TEST_F(PasswordFileTest, NoFileIsNoPassword) {
  const PasswordFile file = ReadPasswordFile(path_);
  EXPECT_FALSE(file.password);
  EXPECT_EQ(file.error, "");
}

TEST_F(PasswordFileTest, TheFirstLineOfAFileOnlyItsOwnerReads) {
  Write("s3cret pass\r\nsecond line\n", 0600);
  const PasswordFile file = ReadPasswordFile(path_);
  EXPECT_EQ(file.error, "");
  ASSERT_TRUE(file.password);
  EXPECT_EQ(*file.password, "s3cret pass");
}

TEST_F(PasswordFileTest, AFileOthersMayReadIsRefused) {
  for (mode_t mode : {0640, 0604, 0644}) {
    Write("s3cret\n", mode);
    const PasswordFile file = ReadPasswordFile(path_);
    EXPECT_FALSE(file.password) << std::oct << mode;
    EXPECT_NE(file.error.find("others may read it"), std::string::npos) << file.error;
  }
}

TEST_F(PasswordFileTest, AFolderIsRefused) {
  std::filesystem::create_directory(path_);
  EXPECT_NE(ReadPasswordFile(path_).error.find("not a regular file"), std::string::npos);
}

TEST(PasswordPath, FollowsXdgConfigHome) {
  ::setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
  EXPECT_EQ(MqttPasswordPath(), "/tmp/cfg/velnor/mqtt-password");
  ::setenv("XDG_CONFIG_HOME", "relative", 1);
  ::setenv("HOME", "/home/op", 1);
  EXPECT_EQ(MqttPasswordPath(), "/home/op/.config/velnor/mqtt-password");
  ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
