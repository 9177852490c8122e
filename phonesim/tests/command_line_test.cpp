/*
 * Tests ParseCommandLine through a helper that puts a program name in front of the given
 * arguments. The tests check the defaults, how each scripted phone fault is read from an option,
 * and which source wins when the environment, a scenario file and the command line all set a
 * value. They also check that malformed values and unsuitable scenario files are refused with exit
 * code 2, and that the help text names each option. Some tests set or unset process environment
 * variables, so a test that expects the defaults clears those variables first.
 */
#include "command_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace phonesim {
namespace {

// Puts "phonesim" in as argv[0] so each test lists only its options; the vector is passed by value
// and lives for the whole call, and the string literals it points to are static.
CommandLineResult Parse(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "phonesim");
  return ParseCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

TEST(CommandLine, DefaultsListenOnLoopback) {
  unsetenv("MIVO_PHONE_ADDRESS");
  unsetenv("MIVO_PHONE_PORT");
  unsetenv("MIVO_TFTP_PORT");
  auto result = Parse({});
  ASSERT_TRUE(result.options) << result.output;
  EXPECT_EQ(result.options->server.listen_address, "127.0.0.1");
  EXPECT_EQ(result.options->server.listen_port, 5001);
  EXPECT_EQ(result.options->server.tftp_port, 69);
  EXPECT_FALSE(result.options->server.allow_remote);
}

TEST(CommandLine, ReadsEveryScriptedBehaviour) {
  // One option per behaviour field, mixing flags that take no value (-v, --boot-code,
  // --mode-without-status) with options that take the next argument.
  auto result = Parse({"--listen",
                       "127.0.0.9:0",
                       "--tftp-port",
                       "6969",
                       "-v",
                       "--boot-code",
                       "--user-password",
                       "a b",
                       "--mac",
                       "M1",
                       "--login-status",
                       "2",
                       "--import-status",
                       "1",
                       "--upload-status",
                       "4",
                       "--fwupgrade-status",
                       "5",
                       "--probe-limit",
                       "3",
                       "--split-reply",
                       "login:7",
                       "--join-reply",
                       "mode",
                       "--withhold-reply",
                       "upload",
                       "--mode-without-status",
                       "--change-mac",
                       "2:02:00:00:00:00:09",
                       "--import-size",
                       "30721",
                       "--close-at",
                       "upload:transfer",
                       "--reject-on-upload",
                       "VDPTTL",
                       "--alter-on-upload",
                       "Prof1_SSID=a=b",
                       "--tftp-drop",
                       "2",
                       "--tftp-drop",
                       "5",
                       "--tftp-duplicate",
                       "3",
                       "--tftp-delay",
                       "4:300",
                       "--tftp-foreign",
                       "1",
                       "--tftp-timeout",
                       "200",
                       "--tftp-retries",
                       "2"});
  ASSERT_TRUE(result.options) << result.output;
  const ServerConfig& server = result.options->server;
  const PhoneBehaviour& b = server.behaviour;
  EXPECT_EQ(server.listen_address, "127.0.0.9");
  EXPECT_EQ(server.listen_port, 0);
  EXPECT_EQ(server.tftp_port, 6969);
  EXPECT_TRUE(server.verbose);
  EXPECT_TRUE(b.boot_code);
  EXPECT_EQ(b.user_password, "a b");
  EXPECT_EQ(b.mac, "M1");
  EXPECT_EQ(b.login_status, 2);
  EXPECT_EQ(b.import_status, 1);
  EXPECT_EQ(b.upload_status, 4);
  EXPECT_EQ(b.fwupgrade_status, 5);
  EXPECT_EQ(b.probe_limit, 3);
  ASSERT_TRUE(b.split);
  EXPECT_EQ(b.split->command, "login");
  EXPECT_EQ(b.split->at, 7u);
  // "login:7" has no third part, so the pause takes its default of 50 ms; the "mode:3:400" case
  // below gives the pause explicitly.
  EXPECT_EQ(b.split->pause_ms, 50);
  EXPECT_EQ(b.reject_on_upload, std::vector<std::string>{"VDPTTL"});
  EXPECT_EQ(b.alter_on_upload, std::vector<std::string>{"Prof1_SSID=a=b"});
  auto slow = Parse({"--split-reply", "mode:3:400"});
  ASSERT_TRUE(slow.options) << slow.output;
  EXPECT_EQ(slow.options->server.behaviour.split->command, "mode");
  EXPECT_EQ(slow.options->server.behaviour.split->at, 3u);
  EXPECT_EQ(slow.options->server.behaviour.split->pause_ms, 400);
  EXPECT_EQ(b.join, "mode");
  EXPECT_EQ(b.withhold, "upload");
  EXPECT_TRUE(b.mode_without_status);
  ASSERT_TRUE(b.mac_change);
  EXPECT_EQ(b.mac_change->from_getmac, 2);
  // "2:02:00:00:00:00:09" is split at its first colon only: the getmac count 2 before it, the
  // whole MAC after it.
  EXPECT_EQ(b.mac_change->mac, "02:00:00:00:00:09");
  EXPECT_EQ(b.import_size, 30721u);
  ASSERT_TRUE(b.close);
  EXPECT_EQ(b.close->command, "upload");
  EXPECT_EQ(b.close->point, ClosePoint::kTransfer);
  EXPECT_EQ(server.tftp.timeout_ms, 200);
  EXPECT_EQ(server.tftp.retries, 2);
  // Two --tftp-drop options plus one each of --tftp-duplicate, --tftp-delay and --tftp-foreign
  // give five faults, so a repeated option adds a fault rather than replacing the earlier one.
  EXPECT_EQ(server.tftp.faults.size(), 5u);
}

// The environment supplies the address and both ports when no option does; an option for the same
// setting overrides it. The variables are unset at the end so that later tests see the defaults.
TEST(CommandLine, EnvironmentGivesThePortsAndOptionsWin) {
  setenv("MIVO_PHONE_ADDRESS", "127.0.0.5", 1);
  setenv("MIVO_PHONE_PORT", "7001", 1);
  setenv("MIVO_TFTP_PORT", "7069", 1);
  auto from_environment = Parse({});
  ASSERT_TRUE(from_environment.options);
  EXPECT_EQ(from_environment.options->server.listen_address, "127.0.0.5");
  EXPECT_EQ(from_environment.options->server.listen_port, 7001);
  EXPECT_EQ(from_environment.options->server.tftp_port, 7069);
  // --listen sets the address and the port at once; port 0 is accepted here, unlike --tftp-port=0,
  // which the refusal test below rejects.
  auto overridden = Parse({"--tftp-port", "8069", "--listen", "127.0.0.1:0"});
  ASSERT_TRUE(overridden.options);
  EXPECT_EQ(overridden.options->server.tftp_port, 8069);
  EXPECT_EQ(overridden.options->server.listen_port, 0);
  unsetenv("MIVO_PHONE_ADDRESS");
  unsetenv("MIVO_PHONE_PORT");
  unsetenv("MIVO_TFTP_PORT");
}

TEST(CommandLine, ReadsAScenarioFileAndTheCommandLineWins) {
  const std::string path = ::testing::TempDir() + "phonesim-scenario.ini";
  {
    std::ofstream file(path);
    // A scenario file holds option names without dashes as name=value; '#' starts a comment line,
    // true sets a flag, and a bracketed list gives a repeated option several values.
    file << "# a phone that stops answering\n"
            "probe-limit=3\n"
            "mode-without-status=true\n"
            "tftp-drop=[2,5]\n"
            "close-at=login:reply\n"
            "mac=AA\n";
  }
  // The scenario sets mac=AA and the --mac given after it sets BB; the test expects BB to be kept.
  auto result = Parse({"--scenario", path.c_str(), "--mac", "BB"});
  ASSERT_TRUE(result.options) << result.output;
  const ServerConfig& server = result.options->server;
  EXPECT_EQ(server.behaviour.probe_limit, 3);
  EXPECT_TRUE(server.behaviour.mode_without_status);
  ASSERT_EQ(server.tftp.faults.size(), 2u);
  EXPECT_EQ(server.tftp.faults[1].packet, 5);
  ASSERT_TRUE(server.behaviour.close);
  EXPECT_EQ(server.behaviour.close->point, ClosePoint::kReply);
  EXPECT_EQ(server.behaviour.mac, "BB");
  std::remove(path.c_str());
}

TEST(CommandLine, RefusesMalformedValues) {
  // Each must fail with exit code 2 and a message: a listen address without a port, without an
  // address or with a port above 65535; a split without a position, with position 0 or without a
  // command; an unknown close point; a non-numeric MAC-change count; a delay without a time; TFTP
  // port 0; an import size that is negative, one above 16777216, or the largest unsigned 64-bit
  // value; an alteration without a name=value form or with an empty name; and an unknown option.
  for (const char* bad :
       {"--listen=127.0.0.1", "--listen=:5", "--listen=127.0.0.1:70000", "--split-reply=login",
        "--split-reply=login:0:5", "--split-reply=:5", "--close-at=login:never", "--change-mac=x:y",
        "--tftp-delay=3", "--tftp-port=0", "--import-size=-1", "--import-size=16777217",
        "--import-size=18446744073709551615", "--alter-on-upload=VDPTTL", "--alter-on-upload==5",
        "--no-such-option"}) {
    auto result = Parse({bad});
    EXPECT_FALSE(result.options) << bad;
    EXPECT_EQ(result.exit_code, 2) << bad;
    EXPECT_FALSE(result.output.empty());
  }
}

// A scenario file is read whole: only a regular file of at most 1 MiB is taken, so a
// device or a FIFO can neither make phonesim wait nor fill its memory.
TEST(CommandLine, TakesOnlyASmallRegularFileAsScenario) {
  // One folder per process id, so that runs in parallel do not collide; mkdir must succeed, so a
  // folder left behind by an earlier run fails the test.
  const std::string dir = ::testing::TempDir() + "phonesim-scenarios-" + std::to_string(getpid());
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  const std::string fifo = dir + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string large = dir + "/large.ini";
  // 14 bytes of "probe-limit=3\n", 1048576 '#' and a newline make 1048591 bytes, 15 over the 1 MiB
  // limit.
  std::ofstream(large) << "probe-limit=3\n" << std::string(1024 * 1024, '#') << "\n";
  const std::string largest = dir + "/largest.ini";
  // 15 + (1048576 − 16) + 1 = 1048576 bytes, exactly the limit, which is accepted because only a
  // size above the limit is refused.
  std::ofstream(largest) << "probe-limit=3\n#" << std::string(1024 * 1024 - 16, 'x') << "\n";
  // /dev/zero is a device, fifo is a FIFO and dir is a folder, so none is a regular file, and
  // large is too big; each message must name the refused path after "cannot read".
  for (const std::string& path : {std::string("/dev/zero"), fifo, dir, large}) {
    auto result = Parse({"--scenario", path.c_str()});
    EXPECT_FALSE(result.options) << path;
    EXPECT_EQ(result.exit_code, 2) << path;
    EXPECT_NE(result.output.find("cannot read " + path), std::string::npos) << result.output;
  }
  auto result = Parse({"--scenario", largest.c_str()});
  ASSERT_TRUE(result.options) << result.output;
  EXPECT_EQ(result.options->server.behaviour.probe_limit, 3);
  // 16777216 is the largest import size taken; one byte more is refused in the test above.
  auto largestImport = Parse({"--import-size", "16777216"});
  ASSERT_TRUE(largestImport.options) << largestImport.output;
  EXPECT_EQ(largestImport.options->server.behaviour.import_size, 16777216u);
  std::filesystem::remove_all(dir);
}

TEST(CommandLine, HelpNamesEveryOption) {
  // --help yields no options but exit code 0, and its text must contain every option name in the
  // list below.
  auto result = Parse({"--help"});
  EXPECT_FALSE(result.options);
  EXPECT_EQ(result.exit_code, 0);
  for (const char* option : {"--listen",
                             "--phone",
                             "--phone-port",
                             "--tftp-port",
                             "--allow-remote",
                             "--state",
                             "--verbose",
                             "--boot-code",
                             "--user-password",
                             "--mac",
                             "--firmware-version",
                             "--bsp-version",
                             "--boot-version",
                             "--hardware-info",
                             "--domain",
                             "--login-status",
                             "--import-status",
                             "--upload-status",
                             "--fwupgrade-status",
                             "--probe-limit",
                             "--split-reply",
                             "--join-reply",
                             "--mode-without-status",
                             "--change-mac",
                             "--import-size",
                             "--close-at",
                             "--tftp-timeout",
                             "--tftp-retries",
                             "--tftp-drop",
                             "--tftp-duplicate",
                             "--tftp-delay",
                             "--tftp-foreign",
                             "--foreign-address",
                             "--scenario"}) {
    EXPECT_NE(result.output.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace phonesim
