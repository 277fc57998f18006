// The cards above the page quote the question that was read, kept with its
// result, while the ask box is free for the next one: on a window-less GUI
// with the whole window's frame, the question asked through the ask box,
// which is then cleared and typed into as a user does.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string>

#include "desktop/app/page.h"
#include "desktop/data/model_entry.h"
#include "app_frames.h"

namespace desktop {
namespace question_card_test {
namespace {

constexpr int kKeyA = 65, kKeyBackspace = 259;

class QuestionCard : public window_test::AppFrames {
 protected:
  void SetUp() override {
    AppFrames::SetUp();
    ask_box_ = frames(2).centre_of("Ask in words");
    ASSERT_TRUE(ask_box_.has_value());
  }
  // The ask box holding `question`, then the Ask button pressed.
  void ask(const std::string& question) {
    app_->question_text = question;
    ASSERT_TRUE(click_on("Ask")) << "the Ask button";
    frames(2);
  }
  // The ask box emptied by the keyboard and `text` typed into it, without
  // asking.
  void retype(const std::string& text) {
    click(*ask_box_);
    frames(2);
    ASSERT_NE(ImGui::GetActiveID(), 0u) << "the ask box took the focus";
    press(kKeyA, kModControl);
    frames(2);
    press(kKeyBackspace);
    frames(2);
    type(text);
    ASSERT_EQ(app_->question_text, text);
  }

  std::optional<ImVec2> ask_box_;
};

// A question longer than the reader takes is refused; the ask box is then
// cleared and "hello" typed, not asked: the not-read card still quotes the
// refused question beside its reason, on the page it was asked on and on
// every page opened after it. Asking "hello" then quotes "hello".
TEST_F(QuestionCard, TheNotReadCardQuotesTheQuestionAskedNotTheAskBox) {
  std::string question;
  for (int i = 0; question.size() <= 2100; ++i)
    question += "What is the alias of " + std::to_string(7 + i) + " kHz at 10 kHz? ";
  const std::string quoted = "Your question: " + quoted_question(question);
  ASSERT_NO_FATAL_FAILURE(ask(question));
  ASSERT_TRUE(app_->not_read.has_value());
  const std::string reason = "The question is longer than 2000 characters.";
  EXPECT_EQ(app_->not_read->message, reason);

  ASSERT_NO_FATAL_FAILURE(retype("hello"));
  desktop_test::DrawnText t = frames(2);
  EXPECT_TRUE(t.shows(quoted + reason)) << t.text().substr(0, 600);
  EXPECT_FALSE(t.shows("Your question: hello"));

  open_capability(*app_, fake_->gui, kModelId, "nyquist_rate", false);
  t = frames(3);
  EXPECT_TRUE(t.shows("Not read"));
  EXPECT_TRUE(t.shows(quoted + reason)) << "on a page opened after it";
  EXPECT_FALSE(t.shows("Your question: hello"));
  EXPECT_EQ(app_->question_text, "hello") << "the ask box keeps what was typed";

  ASSERT_TRUE(click_on("Ask"));
  t = frames(2);
  ASSERT_TRUE(app_->not_read.has_value());
  EXPECT_TRUE(t.shows("Your question: hello"));
  EXPECT_FALSE(t.shows(reason));
}

// A question read as the alias frequency: its reading card quotes it, and
// goes on quoting it while other words are typed into the ask box, which
// holds them for the next question.
TEST_F(QuestionCard, TheReadingCardQuotesTheQuestionRead) {
  const std::string question = "A 7 kHz tone is sampled at 10 kHz. What is the alias frequency?";
  ASSERT_NO_FATAL_FAILURE(ask(question));
  ASSERT_TRUE(app_->reading.has_value());
  ASSERT_NE(app_->page(), nullptr);
  EXPECT_EQ(app_->page()->key, "alias_frequency");
  window_test::settle_page(*app_, fake_->gui);
  desktop_test::DrawnText t = frames(2);
  EXPECT_TRUE(t.shows("Read as:"));
  EXPECT_TRUE(t.shows("Your question: " + question));

  ASSERT_NO_FATAL_FAILURE(retype("sampling rate of a CD"));
  t = frames(2);
  EXPECT_TRUE(t.shows("Read as:"));
  EXPECT_TRUE(t.shows("Your question: " + question));
  EXPECT_FALSE(t.shows("Your question: sampling rate of a CD"));
}

}  // namespace
}  // namespace question_card_test
}  // namespace desktop
