/*
 * Checks the batch file that starts a profile through velmoractl, and the functions that later
 * recognise such a file and read back the configuration folder noted in it. Recognition works on
 * the text alone, so the comment lines are part of the format: a change to their wording would
 * leave existing files unrecognised. Paths are written into lines that cmd.exe parses, so they are
 * either made literal or refused.
 */
#include "platform/windows/profile_command_text.h"

#include <gtest/gtest.h>

namespace velmora::win {
namespace {

const std::string kId = "0b1e2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";

TEST(WinProfileCommandText, RunsVelmoractlWithTheCallersArguments) {
  const std::string ctl = "C:\\Program Files\\Velmora\\velmoractl.exe";
  const std::string text = profile_command_text(ctl, kId).value();
  // %* forwards the caller's arguments after the --, and the last line hands on the exit code of
  // the run.
  EXPECT_EQ(text,
            "@echo off\r\n"
            "@rem Velmora profile command: Velmora rewrites and removes this file.\r\n"
            "\"" +
                ctl + "\" run " + kId +
                " -- %*\r\n"
                "exit /b %ERRORLEVEL%\r\n");
  EXPECT_TRUE(is_profile_command_text(text));
  EXPECT_FALSE(is_profile_command_text("@echo off\r\nclaude.exe %*\r\n"));
  EXPECT_FALSE(is_profile_command_text(""));
}

TEST(WinProfileCommandText, TheThirdLineNamesTheConfigurationThatWroteIt) {
  const std::string ctl = "C:\\Velmora\\velmoractl.exe";
  const std::string config = "C:\\Users\\u\\AppData\\Roaming\\Velmora";
  const std::string text = profile_command_text(ctl, kId, config).value();
  EXPECT_TRUE(
      text.starts_with("@echo off\r\n"
                       "@rem Velmora profile command: Velmora rewrites and removes this file.\r\n"
                       "@rem Velmora configuration: " +
                       config +
                       "\r\n"
                       "\"" +
                       ctl + "\" run "))
      << text;
  EXPECT_EQ(profile_command_configuration(text), config);
  EXPECT_EQ(profile_command_configuration(profile_command_text(ctl, kId).value()), std::string());  // an earlier version's
  // No value means that the text is not a profile command at all, while the empty string above
  // means that it is one without a configuration line.
  EXPECT_EQ(profile_command_configuration("@echo off\r\nclaude.exe %*\r\n"), std::nullopt);
  // The line break would end the @rem line, and "b" would then run as a command.
  EXPECT_FALSE(profile_command_text(ctl, kId, "C:\\a\r\nb"));
}

TEST(WinProfileCommandText, PercentSignsStayLiteralAndQuotesAreRefused) {
  EXPECT_NE(profile_command_text("C:\\100%\\%PATH%\\velmoractl.exe", kId).value().find("\"C:\\100%%\\%%PATH%%\\velmoractl.exe\" run "),
            std::string::npos);
  // The explicit length of 6 keeps the NUL and the "b" after it in the last path.
  for (const std::string& bad :
       {std::string("C:\\a\"b\\velmoractl.exe"), std::string("C:\\a\r\nb\\velmoractl.exe"), std::string("C:\\a\0b", 6)}) {
    auto r = profile_command_text(bad, kId);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message().find("cannot write a profile command"), std::string::npos);
  }
}

TEST(WinProfileCommandText, NonAsciiPathSwitchesTheCodePageOnlyAroundTheRun) {
  const std::string ctl = "C:\\Users\\J\xc3\xb6rg\\Velmora\\velmoractl.exe";
  const std::string text = profile_command_text(ctl, kId).value();
  const auto save = text.find("('chcp') do set \"VELMORA_CP=%%c\"");
  const auto utf8 = text.find("chcp 65001 >nul\r\n");
  const auto run = text.find("\"" + ctl + "\" run " + kId + " -- %*\r\n");
  const auto restore = text.find("chcp %VELMORA_CP% >nul\r\n");
  ASSERT_NE(save, std::string::npos);
  // npos is the largest value, so a missing restore line would pass the last comparison below; a
  // missing middle line fails one of them by itself.
  ASSERT_NE(restore, std::string::npos);
  EXPECT_LT(save, utf8);
  EXPECT_LT(utf8, run);
  EXPECT_LT(run, restore);
  // Both commands share a line because cmd.exe expands %VELMORA_RC% when it reads the line, before
  // endlocal discards the variable.
  EXPECT_TRUE(text.ends_with("endlocal & exit /b %VELMORA_RC%\r\n"));
  EXPECT_TRUE(is_profile_command_text(text));
}

}  // namespace
}  // namespace velmora::win
