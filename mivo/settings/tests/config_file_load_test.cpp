/*
 * Tests of loading a configuration file, or settings text received into the buffer, into a
 * PhoneSettings set through Load, LoadBuffer, ReadFile and CheckFile. FakeSettingsUi answers the
 * setting error dialog and the message boxes. The tests pin down which values each mode stores:
 * open stores them, export only checks, and import stores what it can and strips security lines
 * from the buffer. They also pin down how each dialog answer changes the file on disk, the buffer
 * size limits, and the refusal of unreadable files and files with zero bytes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "settings/config_file.h"
#include "settings/phone_settings.h"
#include "settings/settings_messages.h"
#include "settings/testing/fake_settings_ui.h"
#include "settings/testing/hang_guard.h"
#include "testsupport/temp_folder.h"

namespace mivo {
namespace {

using testing::FakeSettingsUi;
using testsupport::ReadFile;
using testsupport::TempFolder;

// Each test gets its own set, buffer, fake UI and temporary folder for its files.
class LoadTest : public ::testing::Test {
 protected:
  int Row(std::string_view name) const { return settings.FindParameter(name); }
  // Loads in open mode with the fixture's buffer and UI and returns Load's result.
  bool Open(const std::string& path) { return Load(settings, LoadMode::kOpen, path, buffer, ui); }

  TempFolder dir;
  PhoneSettings settings;
  SettingsBuffer buffer;
  FakeSettingsUi ui;
};

TEST_F(LoadTest, OpenStoresAcceptedValuesAndKeepsTheFile) {
  // Covers blanks around the name and value, a comment line, an empty value, an empty line, a
  // lower-case name, a bare \n line end and a last line without one. It also covers a name without
  // the profile prefix that still reaches Prof1_DHCPclient.
  const std::string text =
      "Prof1_SSID = Office Net  \r\n# keep me\r\nProf1_Name=\r\n\r\nvdpttl=7\nDHCPclient=Disable";
  const std::string path = dir.Write("PhoneCNF.txt", text);
  ASSERT_TRUE(Open(path));
  EXPECT_TRUE(ui.dialogs.empty());
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(settings.WorkingText(Row("Prof1_SSID")), "Office Net");
  EXPECT_EQ(settings.WorkingText(Row("Prof1_Name")), "");
  EXPECT_EQ(settings.WorkingNumber(Row("VDPTTL")), 7);
  EXPECT_EQ(settings.WorkingValueText(Row("Prof1_DHCPclient")), "Disable");
  EXPECT_EQ(settings.CommittedText(Row("Prof1_SSID")), "velto");  // the caller commits
  EXPECT_EQ(ReadFile(path), text);  // written back as read, comment included
}

TEST_F(LoadTest, ExportModeChecksButStoresNothing) {
  const std::string path = dir.Write("PhoneCNF.txt", "Prof1_SSID=lab\r\nVDPTTL=300\r\n");
  // Export checks each line and writes the applied correction back to the file, but the set keeps
  // its earlier values.
  ui.Answer(SettingDialogResult::kApply, "VDPTTL=30\r\n");
  ASSERT_TRUE(Load(settings, LoadMode::kExport, path, buffer, ui));
  EXPECT_EQ(settings.WorkingText(Row("Prof1_SSID")), "velto");
  EXPECT_EQ(ReadFile(path), "Prof1_SSID=lab\r\nVDPTTL=30\r\n");
}

// The answers of the setting error dialog, on a file with one bad line in the middle.
struct DialogCase {
  const char* label;
  std::vector<SettingDialogAnswer> answers;
  bool result;
  const char* fileAfter;
  // 180 is VDPTTL's working value when the bad line is not stored, as in the Skip, Delete and
  // Close cases.
  int32_t ttlAfter;
  int dialogs;
};

class SettingErrorDialogTest : public LoadTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(SettingErrorDialogTest, AnswerDecidesTheLine) {
  const DialogCase& c = GetParam();
  const std::string original = "VDP=Disable\r\nVDPTTL=\r\nRingToneIndex=2\r\n";
  const std::string path = dir.Write("PhoneCNF.txt", original);
  for (const SettingDialogAnswer& answer : c.answers) ui.answers.push_back(answer);

  EXPECT_EQ(Open(path), c.result);
  EXPECT_EQ(ReadFile(path), c.fileAfter);
  EXPECT_EQ(settings.WorkingNumber(Row("VDPTTL")), c.ttlAfter);
  ASSERT_EQ(static_cast<int>(ui.dialogs.size()), c.dialogs);
  const FakeSettingsUi::DialogCall& first = ui.dialogs.front();
  EXPECT_EQ(first.line.code, kCheckNotAvailable);
  EXPECT_EQ(first.line.name, "VDPTTL");
  EXPECT_EQ(first.line.value, "");
  EXPECT_EQ(first.line.kind, kKindNumber);
  EXPECT_EQ(first.context.lineNumber, 2);
  // restSize counts the file bytes outside the bad line: 39 - 9 = 30.
  EXPECT_EQ(first.context.restSize, original.size() - std::string("VDPTTL=\r\n").size());
  // Values of the lines after the bad one are stored unless the user aborted.
  EXPECT_EQ(settings.WorkingNumber(Row("RingToneIndex")), c.result ? 2 : 1);
}

// In ApplyTwice, a correction that is still bad reopens the dialog, and the second one is written
// as typed, lower case included. In ApplyWithoutLineEnd, the written line gains its CRLF. In
// ApplyThenClose, the file keeps its original line although an Apply came first.
INSTANTIATE_TEST_SUITE_P(
    Answers, SettingErrorDialogTest,
    ::testing::Values(DialogCase{"Apply",
                                 {{SettingDialogResult::kApply, "VDPTTL=9\r\n"}},
                                 true,
                                 "VDP=Disable\r\nVDPTTL=9\r\nRingToneIndex=2\r\n",
                                 9,
                                 1},
                      DialogCase{"ApplyTwice",
                                 {{SettingDialogResult::kApply, "VDPTTL=x\r\n"},
                                  {SettingDialogResult::kApply, "vdpttl=12\r\n"}},
                                 true,
                                 "VDP=Disable\r\nvdpttl=12\r\nRingToneIndex=2\r\n",
                                 12,
                                 2},
                      DialogCase{"ApplyWithoutLineEnd",
                                 {{SettingDialogResult::kApply, "VDPTTL=9"}},
                                 true,
                                 "VDP=Disable\r\nVDPTTL=9\r\nRingToneIndex=2\r\n",
                                 9,
                                 1},
                      DialogCase{"Skip",
                                 {{SettingDialogResult::kSkip, ""}},
                                 true,
                                 "VDP=Disable\r\nVDPTTL=\r\nRingToneIndex=2\r\n",
                                 180,
                                 1},
                      DialogCase{"Delete",
                                 {{SettingDialogResult::kDelete, ""}},
                                 true,
                                 "VDP=Disable\r\nRingToneIndex=2\r\n",
                                 180,
                                 1},
                      DialogCase{"Close",
                                 {{SettingDialogResult::kClose, ""}},
                                 false,
                                 "VDP=Disable\r\nVDPTTL=\r\nRingToneIndex=2\r\n",
                                 180,
                                 1},
                      DialogCase{"ApplyThenClose",
                                 {{SettingDialogResult::kApply, "VDPTTL=x\r\n"},
                                  {SettingDialogResult::kClose, ""}},
                                 false,
                                 "VDP=Disable\r\nVDPTTL=\r\nRingToneIndex=2\r\n",
                                 180,
                                 2}),
    [](const auto& param) { return std::string(param.param.label); });

TEST_F(LoadTest, CorrectedLineThatDoesNotFitKeepsTheOldLine) {
  // A 30703-byte comment line plus the 9-byte bad line makes 30712 bytes. The 110-byte correction
  // would make 30813, over the 30719-byte capacity, so the size message (30720 / 1024 = 30 KBytes)
  // is shown and the old line stays.
  const std::string filler = "#" + std::string(30700, 'f') + "\r\n";
  const std::string path = dir.Write("PhoneCNF.txt", filler + "VDPTTL=\r\n");
  ui.Answer(SettingDialogResult::kApply, "VDPTTL=1" + std::string(100, '0') + "\r\n");
  // The load still succeeds; only the correction is refused.
  EXPECT_TRUE(Open(path));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text,
            "The update setting plus configuration file size exceed the internal buffer "
            "(30KBytes) !");
  EXPECT_EQ(ReadFile(path), filler + "VDPTTL=\r\n");
}

TEST_F(LoadTest, EveryKindOfBadLineReachesTheDialog) {
  const std::string path = dir.Write(
      "PhoneCNF.txt", "NoSuch=1\r\njust text\r\nProf1_SSID=" + std::string(40, 's') +
                          "\r\nVDPTTL=256\r\nProf1_IPaddress=0.1.2.3\r\nProf1_Modify=maybe\r\n");
  for (int i = 0; i < 6; ++i) ui.Answer(SettingDialogResult::kSkip);
  EXPECT_TRUE(Open(path));
  std::vector<std::pair<int32_t, int>> seen;
  for (const auto& call : ui.dialogs) seen.emplace_back(call.line.code, call.context.lineNumber);
  const std::vector<std::pair<int32_t, int>> expected = {{201, 1}, {203, 2}, {1, 3},
                                                         {2, 4},   {3, 5},   {202, 6}};
  EXPECT_EQ(seen, expected);
  // Without an equal sign, the whole line is reported as the name.
  EXPECT_EQ(ui.dialogs[1].line.name, "just text");
}

TEST_F(LoadTest, LongLineIsReadAsItsFirst256Characters) {
  // 300 characters: the name, 245 blanks within the first 256, then a value that is cut off.
  const std::string longLine = "Prof1_Name=" + std::string(245, ' ') + std::string(44, 'v');
  ASSERT_EQ(longLine.size(), 300u);
  const std::string text = longLine + "\r\nVDPTTL=9\r\n";
  const std::string path = dir.Write("PhoneCNF.txt", text);
  ASSERT_TRUE(Open(path));
  EXPECT_TRUE(ui.dialogs.empty());
  // Only the first 256 characters are parsed (11 + 245), so the value part is all blanks, the
  // stored name is empty, and the 44 'v's are never seen.
  EXPECT_EQ(settings.WorkingText(Row("Prof1_Name")), "");
  EXPECT_EQ(settings.WorkingNumber(Row("VDPTTL")), 9);
  EXPECT_EQ(ReadFile(path), text);  // the file keeps the whole line
}

TEST_F(LoadTest, PhoneBookLinesBeforeTheCountStopTheLoad) {
  // A phone book line before PhBook_Count stops the load, so the earlier Delete answer is not
  // written back and VDPTTL=5 is never reached.
  const std::string text = "VDPTTL=\r\nPhBook_Name=Ann\r\nVDPTTL=5\r\n";
  const std::string path = dir.Write("PhoneCNF.txt", text);
  ui.Answer(SettingDialogResult::kDelete);
  EXPECT_TRUE(Open(path));
  EXPECT_EQ(settings.WorkingText(kRowPhBookFirst), "");
  EXPECT_EQ(settings.WorkingNumber(Row("VDPTTL")), 180);
  EXPECT_EQ(ReadFile(path), text);  // stopped: not written back
}

TEST_F(LoadTest, ExportModeFollowsThePhoneBookRecordsAndStopsLikeOpen) {
  const std::string text =
      "VDPTTL=\r\nPhBook_Count=1\r\nPhBook_Name=Ann\r\nPhBook_EmailAddr=a\r\n"
      "PhBook_Name=Bob\r\nVDPTTL=x\r\n";
  const std::string path = dir.Write("PhoneCNF.txt", text);
  ui.Answer(SettingDialogResult::kApply, "VDPTTL=5\r\n");
  int stoppedAt = 0;
  ASSERT_TRUE(ReadFile(path, buffer, ui));
  EXPECT_EQ(LoadBuffer(settings, LoadMode::kExport, buffer, ui, &stoppedAt),
            LoadOutcome::kStoppedAtPhoneBook);
  EXPECT_EQ(stoppedAt, 5);
  EXPECT_EQ(ui.dialogs.size(), 1u);  // the bad line after the phone book is not reached
  EXPECT_EQ(settings.WorkingText(kRowPhBookFirst), "");  // nothing stored

  // Load runs the same text again and shows the dialog once more; since the load stops at the
  // phone book again, the applied correction is not written to the file.
  ui.Answer(SettingDialogResult::kApply, "VDPTTL=5\r\n");
  EXPECT_TRUE(Load(settings, LoadMode::kExport, path, buffer, ui));
  EXPECT_EQ(ReadFile(path), text);  // stopped: not written back
  EXPECT_EQ(ui.dialogs.size(), 2u);
}

TEST_F(LoadTest, PhoneBookRecordsAreCountedUpToPhBookCount) {
  // Each record is five lines. Record r starts at kRowPhBookFirst + 5 * r, so +5 is Bob's name, +9
  // his e-mail address and +10 would begin a third record. With a count of 2, the third record and
  // the VDPTTL line after it are not stored.
  std::string text = "PhBook_Count=2\r\n";
  for (const char* name : {"Ann", "Bob", "Cid"}) {
    text += std::string("PhBook_Name=") + name + "\r\nPhBook_OfficeNum=1\r\nPhBook_HomeNum=2\r\n" +
            "PhBook_CellNum=3\r\nPhBook_EmailAddr=" + name + "@example.org\r\n";
  }
  text += "VDPTTL=5\r\n";
  ASSERT_TRUE(Open(dir.Write("PhoneCNF.txt", text)));
  EXPECT_EQ(settings.WorkingNumber(kRowPhBookCount), 2);
  EXPECT_EQ(settings.WorkingText(kRowPhBookFirst), "Ann");
  EXPECT_EQ(settings.WorkingText(kRowPhBookFirst + 5), "Bob");
  EXPECT_EQ(settings.WorkingText(kRowPhBookFirst + 9), "Bob@example.org");
  EXPECT_EQ(settings.WorkingText(kRowPhBookFirst + 10), "");
  EXPECT_EQ(settings.WorkingNumber(Row("VDPTTL")), 180);
}

TEST_F(LoadTest, ImportModeReportsIgnoresStoresAndRemovesSecurityLines) {
  const std::string text =
      "Prof1_SSID=phone\r\nProf1_WEPkey1=0123456789\r\nBogus=1\r\nVDPTTL=abc\r\nno equal\r\n"
      "Prof2_Name=" +
      std::string(70, 'n') + "\r\nVDPtransmitInterval=70000\r\nProf1_IPaddress=0.1.2.3\r\n" +
      "Prof1_SubnetMask=1.2.3.999\r\nPhoneLockPW=1234\r\n";
  ASSERT_TRUE(buffer.Assign(text));
  EXPECT_TRUE(Load(settings, LoadMode::kImport, "", buffer, ui));
  EXPECT_EQ(ui.currentViewRefreshes, 1);
  EXPECT_TRUE(ui.dialogs.empty());
  std::vector<std::string> texts;
  for (const auto& m : ui.messages) {
    texts.push_back(m.text);
    EXPECT_EQ(m.caption, "Warning");
    EXPECT_EQ(m.icon, MessageIcon::kWarning);
  }
  const std::vector<std::string> expected = {
      "Error in the imported settings format : Bogus=1\n\nSystem will ignore this setting.",
      "Error in the imported settings format : VDPTTL=abc\n\nSystem will ignore this setting.",
      "Error in the imported settings format : no equal\n\nSystem will ignore this setting."};
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(settings.WorkingText(Row("Prof1_SSID")), "phone");
  EXPECT_EQ(settings.WorkingText(Row("Prof1_WEPkey1")), "0123456789");
  // Security values are stored in the set even though their lines leave the buffer.
  EXPECT_EQ(settings.WorkingText(Row("PhoneLockPW")), "1234");
  EXPECT_EQ(settings.WorkingText(Row("Prof2_Name")), std::string(64, 'n'));  // cut to the slot
  EXPECT_EQ(settings.WorkingNumber(Row("VDPtransmitInterval")), 70000);      // stored as read
  EXPECT_EQ(settings.WorkingValueText(Row("Prof1_IPaddress")), "0.1.2.3");
  EXPECT_EQ(settings.WorkingValueText(Row("Prof1_SubnetMask")), "255.255.255.0");  // no parse
  EXPECT_EQ(settings.WorkingNumber(Row("VDPTTL")), 180);
  // Security lines leave the buffer; bad lines stay.
  const std::string_view left = buffer.Text();
  EXPECT_EQ(left.find("WEPkey1"), std::string_view::npos);
  EXPECT_EQ(left.find("PhoneLockPW"), std::string_view::npos);
  EXPECT_NE(left.find("Bogus=1\r\n"), std::string_view::npos);
  // The WEP key line is removed from between the SSID line and Bogus=1, so the two lines meet.
  EXPECT_TRUE(left.starts_with("Prof1_SSID=phone\r\nBogus=1\r\n"));
}

// Thousands of bad lines from a phone: after a few boxes the user is asked whether to skip
// the rest, and asked again after as many more; skipped lines are listed once at the end.
TEST_F(LoadTest, ImportAsksToSkipTheBoxesOfFurtherBadLines) {
  std::string text = "VDPTTL=7\r\n";
  for (int i = 1; i <= 10; ++i) text += "Bogus" + std::to_string(i) + "=1\r\n";
  const std::string box = "Error in the imported settings format : Bogus";
  const std::string question = std::string(messages::kSkipImportErrors);
  // In the first case, Yes after three boxes lists Bogus4..Bogus10 in one box. In the second, No
  // shows three more boxes before asking again, and Yes then lists Bogus7..Bogus10.
  const struct {
    std::vector<MessageAnswer> answers;
    std::vector<std::string> shown;  // each message's start
  } cases[] = {
      {{MessageAnswer::kYes},
       {box + "1=", box + "2=", box + "3=", question,
        "Error in the imported settings format : \nBogus4=1\r\nBogus5=1\r\n"}},
      {{MessageAnswer::kNo, MessageAnswer::kYes},
       {box + "1=", box + "2=", box + "3=", question, box + "4=", box + "5=", box + "6=", question,
        "Error in the imported settings format : \nBogus7=1\r\n"}},
  };
  for (const auto& c : cases) {
    // A fresh UI and set per case, so message counts and stored values start over.
    FakeSettingsUi importUi;
    importUi.askAnswers.assign(c.answers.begin(), c.answers.end());
    ASSERT_TRUE(buffer.Assign(text));
    PhoneSettings phone;
    EXPECT_TRUE(Load(phone, LoadMode::kImport, "", buffer, importUi));
    EXPECT_EQ(phone.WorkingNumber(Row("VDPTTL")), 7);
    ASSERT_EQ(importUi.messages.size(), c.shown.size());
    for (size_t i = 0; i < c.shown.size(); ++i) {
      EXPECT_TRUE(importUi.messages[i].text.starts_with(c.shown[i])) << importUi.messages[i].text;
    }
    // The fourth message is always the first question, asked with the question icon.
    EXPECT_EQ(importUi.messages[3].icon, MessageIcon::kQuestion);
    EXPECT_TRUE(importUi.messages.back().text.ends_with(
        "Bogus10=1\r\n\nSystem will ignore these settings."));
  }
}

TEST_F(LoadTest, ImportDuringTheAutomaticImportOnlyRefreshesTheView) {
  // During the automatic import the set is not changed: Prof1_SSID keeps its earlier value and
  // only the current view is refreshed.
  ui.automaticImport = true;
  ASSERT_TRUE(buffer.Assign("Prof1_SSID=phone\r\n"));
  EXPECT_TRUE(Load(settings, LoadMode::kImport, "", buffer, ui));
  EXPECT_EQ(ui.currentViewRefreshes, 1);
  EXPECT_EQ(settings.WorkingText(Row("Prof1_SSID")), "velto");
}

TEST_F(LoadTest, ImportIgnoresPhoneBookLinesPastTheLastRecord) {
  // 101 five-line records follow a count that no record count reaches.
  std::string text = "PhBook_Count=9999\r\n";
  for (int record = 0; record < 101; ++record) {
    text += "PhBook_Name=n" + std::to_string(record) + "\r\nPhBook_EmailAddr=e\r\n";
    text += "PhBook_OfficeNum=1\r\nPhBook_HomeNum=2\r\nPhBook_CellNum=3\r\n";
  }
  ASSERT_TRUE(buffer.Assign(text));
  EXPECT_TRUE(Load(settings, LoadMode::kImport, "", buffer, ui));
  // Records are counted at each PhBook_EmailAddr, so the record's later lines fall
  // into the next record; 100 records are filled and the rest ignored.
  EXPECT_EQ(settings.WorkingText(kRowPhBookFirst), "n0");
  EXPECT_EQ(settings.WorkingText(kRowPhBookFirst + 5 * 99), "n99");
  EXPECT_EQ(settings.WorkingNumber(kRowPhBookCount), 9999);
  // Writing the set back gives 100 name lines and keeps the count as read.
  const std::string written = WriteToText(settings, &ui);
  size_t names = 0;
  for (size_t at = 0; (at = written.find("PhBook_Name=", at)) != std::string::npos; ++at) ++names;
  EXPECT_EQ(names, 100u);
  EXPECT_NE(written.find("PhBook_Count=9999\r\n"), std::string::npos);
}

TEST_F(LoadTest, FileSizeLimits) {
  struct Case {
    size_t size;
    bool readable;
  };
  // 30719 bytes fit the buffer's text capacity, while 30720 and more do not; an empty file reads
  // with length 0.
  for (const Case c : {Case{30719, true}, Case{30720, false}, Case{40000, false}, Case{0, true}}) {
    FakeSettingsUi fileUi;
    std::string text;
    while (text.size() + 9 <= c.size) text += "VDPTTL=5\n";
    text.resize(c.size, '\n');
    const std::string path = dir.Write("size.txt", text);
    EXPECT_EQ(CheckFile(path, fileUi), c.readable) << c.size;
    const auto length = ReadFile(path, buffer, fileUi);
    EXPECT_EQ(length.has_value(), c.readable) << c.size;
    if (c.readable) {
      EXPECT_EQ(*length, c.size);
      EXPECT_EQ(buffer.Text(), text);
      EXPECT_TRUE(fileUi.messages.empty());
    } else {
      // CheckFile and ReadFile together record two messages, the first being the size warning.
      ASSERT_EQ(fileUi.messages.size(), 2u) << c.size;
      EXPECT_EQ(fileUi.messages[0].text,
                "Configuration file size exceeds the internal buffer (30KBytes) !");
      EXPECT_EQ(fileUi.messages[0].icon, MessageIcon::kWarning);
    }
  }
}

// A folder, a FIFO without a writer or a device is refused at once, never waited on.
TEST_F(LoadTest, UnreadableFilesAreRefused) {
  // The FIFO has no writer, so a blocking open would wait forever; HangGuard ends the test program
  // if that happens.
  ASSERT_EQ(::mkfifo(dir.Path("fifo.txt").c_str(), 0600), 0);
  const testing::HangGuard guard;
  // A missing file, the folder itself, the FIFO and a character device each give the same single
  // message.
  for (const std::string& path :
       {dir.Path("missing.txt"), dir.Path(""), dir.Path("fifo.txt"), std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    FakeSettingsUi fileUi;
    EXPECT_FALSE(Load(settings, LoadMode::kOpen, path, buffer, fileUi));
    ASSERT_EQ(fileUi.messages.size(), 1u);
    EXPECT_EQ(fileUi.messages[0].text, "Unable to read the Configuration File !");
    EXPECT_EQ(fileUi.messages[0].caption, "Warning");
  }
}

// An editor's UTF-8 byte order mark is no part of line 1; the file keeps it when it is
// written back, the text for the phone has none.
TEST_F(LoadTest, ByteOrderMarkIsSkippedAndKeptInTheFile) {
  const std::string text = "\xEF\xBB\xBFVDPTTL=7\r\nVDPTTL=\r\n";
  const std::string path = dir.Write("bom.txt", text);
  ui.Answer(SettingDialogResult::kApply, "VDPTTL=9\r\n");
  ASSERT_TRUE(Open(path));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].context.lineNumber, 2);
  EXPECT_EQ(settings.WorkingNumber(Row("VDPTTL")), 9);
  EXPECT_EQ(ReadFile(path), "\xEF\xBB\xBFVDPTTL=7\r\nVDPTTL=9\r\n");

  EXPECT_TRUE(Load(settings, LoadMode::kExport, path, buffer, ui));
  // Export leaves the buffer without the mark: the 23-byte file gives 20 bytes of text.
  EXPECT_EQ(buffer.Text(), "VDPTTL=7\r\nVDPTTL=9\r\n");
  bool mark = false;
  // ReadFile returns the text length without the mark and reports through the flag whether a mark
  // was skipped.
  EXPECT_EQ(ReadFile(dir.Write("plain.txt", "VDPTTL=7\r\n"), buffer, ui, &mark), 10u);
  EXPECT_FALSE(mark);
  EXPECT_EQ(ReadFile(path, buffer, ui, &mark), 20u);
  EXPECT_TRUE(mark);
}

TEST_F(LoadTest, FileWithZeroByteIsRefusedAndKept) {
  // The explicit length of 27 keeps the zero byte and what follows it inside the string.
  const std::string text = std::string("VDPTTL=5\r\n\0PhBook_Count=1\r\n", 27);
  const std::string path = dir.Write("nul.txt", text);
  EXPECT_FALSE(Open(path));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "The Configuration File \"" + path +
                                     "\" contains a zero byte and cannot be read as text !");
  EXPECT_EQ(ReadFile(path), text);
  // A refused file leaves the buffer empty and the file on disk unchanged.
  EXPECT_EQ(buffer.Length(), 0u);
}

}  // namespace
}  // namespace mivo
