// The result channel: order, receiving without waiting, closing, and many
// senders at once.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "desktop/app/channel.h"
#include "desktop/compute/spawn_thread.h"

namespace desktop {
namespace channel_test {
namespace {

// Sends small messages through a ResultChannel and takes them back with try_receive, which returns
// at once whether or not something waits. A message is known by its generation number; the key is
// a free label, and the last test puts the sender's number in it. The first two tests run on one
// thread, while the last has eight threads sending as the test's own thread receives.
Computed computed(uint64_t generation, std::string key = "k") {
  Computed m;
  m.generation = generation;
  m.key = std::move(key);
  return m;
}

// The generic visitor compiles only while every alternative of WorkerMessage has a generation that
// converts to the same return type.
uint64_t generation_of(const WorkerMessage& m) {
  return std::visit([](const auto& x) { return x.generation; }, m);
}

TEST(ChannelOrder, MessagesComeOutInTheOrderSentWithoutWaiting) {
  ResultChannel channel;
  EXPECT_FALSE(channel.try_receive()) << "an empty channel gives nothing at once";
  channel.send(computed(1));
  FiguresRedrawn redrawn;
  redrawn.generation = 2;
  redrawn.dark = true;
  redrawn.key = "page";
  channel.send(redrawn);
  channel.send(computed(3));

  std::optional<WorkerMessage> m = channel.try_receive();
  ASSERT_TRUE(m);
  ASSERT_TRUE(std::holds_alternative<Computed>(*m));
  EXPECT_EQ(generation_of(*m), 1u);
  m = channel.try_receive();
  ASSERT_TRUE(m);
  ASSERT_TRUE(std::holds_alternative<FiguresRedrawn>(*m));
  EXPECT_EQ(std::get<FiguresRedrawn>(*m).key, "page");
  EXPECT_TRUE(std::get<FiguresRedrawn>(*m).dark);
  m = channel.try_receive();
  ASSERT_TRUE(m);
  EXPECT_EQ(generation_of(*m), 3u);
  EXPECT_FALSE(channel.try_receive());
}

TEST(ChannelClose, SendsAfterCloseAreDroppedAndWaitingMessagesFreed) {
  auto channel = std::make_shared<ResultChannel>();
  auto pixels = std::make_shared<const FigurePixels>(FigurePixels{std::vector<uint8_t>(4, 255), 1, 1});
  std::weak_ptr<const FigurePixels> watch = pixels;
  Computed waiting = computed(1);
  // Moving the pointer in leaves the message as the only owner of the pixels, so the weak pointer
  // expires exactly when the channel destroys that message.
  waiting.figure_images.push_back(FigureImage{"s", "t", "c", "<svg/>", std::move(pixels)});
  channel->send(std::move(waiting));

  channel->close();
  EXPECT_TRUE(watch.expired()) << "the pixels of a message nobody will read are freed";
  channel->send(computed(2));  // a worker that ends after the window closed
  EXPECT_FALSE(channel->try_receive());
  channel->close();  // closing twice is harmless
  EXPECT_FALSE(channel->try_receive());
}

TEST(ChannelSenders, ManySendersAtOnceLoseNothingAndKeepEachSendersOrder) {
  constexpr int kSenders = 8;
  constexpr int kEach = 500;
  auto channel = std::make_shared<ResultChannel>();
  std::atomic<bool> go{false};
  std::vector<JoinableThread> threads;
  for (int s = 0; s < kSenders; ++s)
    threads.push_back(spawn_joinable_thread(kWorkerStackBytes, [channel, s, &go] {
      // Holds each sender until all threads have started, so that their sends overlap.
      while (!go.load()) {
      }
      for (int i = 0; i < kEach; ++i) channel->send(computed(uint64_t(i), std::to_string(s)));
    }));
  for (const JoinableThread& t : threads) ASSERT_TRUE(t.joinable());
  go.store(true);
  // Receiving while the senders run.
  std::vector<int> next(kSenders, 0);
  int received = 0;
  // An empty receive ends one drain; while senders run it means only that nothing waits at that
  // moment.
  auto drain = [&] {
    while (std::optional<WorkerMessage> m = channel->try_receive()) {
      const Computed& c = std::get<Computed>(*m);
      const int s = std::stoi(c.key);
      EXPECT_EQ(c.generation, uint64_t(next[s])) << "sender " << s;
      // Taken from the message, not counted up, so one lost message fails once: if 5 is missing, 6
      // is reported and 7 is expected next.
      next[s] = int(c.generation) + 1;
      ++received;
    }
  };
  while (received < kSenders * kEach / 2) drain();
  // After the joins every send has been made, so the last drain sees all that remains of the 4000.
  for (JoinableThread& t : threads) t.join();
  drain();
  EXPECT_EQ(received, kSenders * kEach);
}

}  // namespace
}  // namespace channel_test
}  // namespace desktop
