// The not-read card in the real window under Xvfb quotes the question that
// was asked: a question too long to read asked with Enter, then the ask box
// cleared and "hello" typed with the keyboard, not asked. A screenshot
// (gui-output/question_card_asked_light.png). Runs itself under Xvfb when
// there is no display.
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

#include "desktop/app/page.h"
#include "gui/window_driver.h"

namespace question_card_gui_test {
namespace {

class QuestionCardWindow : public gui_test::WindowDriver {};

TEST_F(QuestionCardWindow, TheNotReadCardQuotesTheQuestionAskedWhileOtherWordsAreTyped) {
  if (!gui_test::with_a_display("xdotool")) return;
  ASSERT_NO_FATAL_FAILURE(open_at("light", 1320, 860));
  std::string question;
  for (int i = 0; question.size() <= 2100; ++i)
    question += "What is the alias of " + std::to_string(7 + i) + " kHz at 10 kHz? ";
  const auto ask_box = screen().centre_of("Ask in words");
  ASSERT_TRUE(ask_box.has_value());
  app_->question_text = question;
  click(*ask_box);
  xdo("key Return");
  ASSERT_TRUE(frames_until([&] { return app_->not_read.has_value(); })) << "asked with Enter";
  const std::string reason = "The question is longer than 2000 characters.";
  const std::string quoted = "Your question: " + desktop::quoted_question(question);

  click(*ask_box);
  xdo("key --clearmodifiers ctrl+a");
  frames(3);
  xdo("key BackSpace");
  ASSERT_TRUE(frames_until([&] { return app_->question_text.empty(); }));
  xdo("type --delay 30 hello");
  ASSERT_TRUE(frames_until([&] { return app_->question_text == "hello"; })) << app_->question_text;
  const desktop_test::DrawnText t = screen();
  EXPECT_TRUE(t.shows(quoted + reason)) << t.text().substr(0, 600);
  EXPECT_FALSE(t.shows("Your question: hello"));
  point_at(ImVec2(1316.0f, 856.0f));
  screenshot("question_card_asked_light");
}

}  // namespace
}  // namespace question_card_gui_test
