// The synthesised clips and the mixer that layers them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "frontend/sound_drain.h"
#include "frontend/synth.h"

namespace {

// Takes the size of each sample, so a deep negative swing counts as much as a positive one. An
// empty clip gives 0.
float Peak(const std::vector<float>& s) {
  float p = 0;
  for (float v : s) p = std::max(p, std::fabs(v));
  return p;
}

TEST(Synth, EveryClipIsAudibleAndInRange) {
  // The last name has no clip of its own and stands for the short fallback sound that such names
  // get.
  struct Case {
    const char* name;
    float min_seconds, max_seconds;
  } cases[] = {{"dig", 0.1f, 0.5f},  {"hammer", 0.1f, 0.6f}, {"click", 0.02f, 0.15f},
               {"horn", 0.4f, 1.2f}, {"siren", 0.8f, 2.5f},  {"whatever", 0.03f, 0.3f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto s = frontend::SynthesizeClip(c.name);
    const float seconds = static_cast<float>(s.size()) / frontend::kSampleRate;
    EXPECT_GE(seconds, c.min_seconds);
    EXPECT_LE(seconds, c.max_seconds);
    EXPECT_GT(Peak(s), 0.1f);
    EXPECT_LE(Peak(s), 1.0f);
    // Starts and ends quietly: no click at the edges.
    EXPECT_LT(std::fabs(s.front()), 0.01f);
    EXPECT_LT(std::fabs(s.back()), 0.01f);
  }
  EXPECT_NE(frontend::SynthesizeClip("dig"), frontend::SynthesizeClip("hammer"));
  // Vectors compare sample by sample, so this needs one shared fallback and also a synthesis that
  // gives the same samples on every call.
  EXPECT_EQ(frontend::SynthesizeClip("unknown"), frontend::SynthesizeClip("other"));
}

// A flat level makes sums easy to work out by hand. With n at 0 it gives a clip that exists but
// has no samples, which is not the same as a null one.
frontend::Samples Constant(float v, size_t n) {
  return std::make_shared<const std::vector<float>>(n, v);
}

TEST(Mixer, OverlappingPlaysAddUpAndEnd) {
  frontend::Mixer m;
  m.Play(Constant(0.2f, 100), 1.0f);
  m.Play(Constant(0.1f, 50), 0.5f);
  // Filled with 9 so that a mixer which added to the buffer instead of overwriting it would be
  // caught. The first sample is 0.2 * 1.0 + 0.1 * 0.5 = 0.25.
  std::vector<float> out(200, 9.0f);
  m.Mix(out.data(), 40);
  EXPECT_NEAR(out[0], 0.25f, 1e-6f);
  EXPECT_EQ(m.activeVoices(), 2);
  m.Mix(out.data(), 40);  // the short one runs out after 10 more
  EXPECT_NEAR(out[5], 0.25f, 1e-6f);
  // This is sample 55 counted from the start, past the short clip's 50, so only the 0.2 is left;
  // index 5 above is sample 45, where both still sound.
  EXPECT_NEAR(out[15], 0.2f, 1e-6f);
  EXPECT_EQ(m.activeVoices(), 1);
  // The long clip has just 20 samples left for a request of 200; the rest of the buffer must be
  // written as silence.
  m.Mix(out.data(), 200);
  EXPECT_EQ(m.activeVoices(), 0);
  EXPECT_EQ(out[199], 0.0f);
}

TEST(Mixer, ManyPlaysStayWithinTheVoicesAndNeverClip) {
  frontend::Mixer m;
  // Every clip is longer than the 256 samples mixed below, so none ends early and the voices in
  // use all add up at 0.9 each, far above 1.
  for (int i = 0; i < 40; ++i) m.Play(Constant(0.9f, 1000 + static_cast<size_t>(i)), 1.0f);
  EXPECT_EQ(m.activeVoices(), frontend::Mixer::kVoices);
  std::vector<float> out(256);
  m.Mix(out.data(), 256);
  for (float v : out) EXPECT_LE(std::fabs(v), 1.0f);
  // Holding the sum down must not make it quiet: the result stays loud.
  EXPECT_GT(out[0], 0.8f);
}

TEST(Mixer, SilentOrEmptyPlaysAreIgnored) {
  frontend::Mixer m;
  m.Play(nullptr, 1);
  m.Play(Constant(0.5f, 0), 1);
  // A volume of 0 can never be heard, so it must not take up a voice.
  m.Play(Constant(0.5f, 10), 0);
  EXPECT_EQ(m.activeVoices(), 0);
}

// What reaches the mixer of a frame's new plays, for the window and the page alike; every case
// leaves the source's queue empty.
TEST(DrainPlays, OnlyRecentAudiblePlaysSound) {
  // The age limit is inclusive: a play exactly kStalePlaySeconds old still sounds, while one
  // queued at 9.5, half a second before the frame, does not.
  struct Case {
    const char* name;
    double queued_at;  // the play's time; the frame is at 10 s
    bool mute, output;
    float listener;
    int voices;
  } cases[] = {
      {"a fresh play", 10.0, false, true, 1, 1},
      {"a quarter second old", 10.0 - frontend::kStalePlaySeconds, false, true, 1, 1},
      {"stale: queued while hidden", 9.5, false, true, 1, 0},
      {"a muted source", 10.0, true, true, 1, 0},
      {"the listener at 0", 10.0, false, true, 0, 0},
      {"no sound output", 10.0, false, false, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::AudioSource src;
    src.mute = c.mute;
    src.newPlays().push_back({engine::AudioClip::Make("click"), 1.0f, c.queued_at});
    src.newPlays().push_back({nullptr, 1.0f, 10.0});  // a play without a clip is skipped
    frontend::ClipBank bank;
    frontend::Mixer mixer;
    frontend::DrainPlays({&src}, 10.0, c.listener, c.output, bank, mixer);
    EXPECT_EQ(mixer.activeVoices(), c.voices);
    // Plays that were not heard are removed too; left in the queue, they would be looked at again
    // on the next frame.
    EXPECT_TRUE(src.newPlays().empty());
  }
}

}  // namespace
