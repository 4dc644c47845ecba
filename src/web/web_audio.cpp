// Web Audio output: the desktop's mixer, its samples played by an audio worklet.
#include "web/web_audio.h"

#include <emscripten.h>

#include "frontend/sound_drain.h"

namespace {

frontend::Mixer* g_mixer = nullptr;

// clang-format off
// The output: an AudioWorklet (web/site/mixer-worklet.js) fed with blocks the game mixes a
// tenth of a second ahead each frame; where a browser has no worklets (an address that is not
// https or localhost, an old browser) a script processor that pulls from the mixer instead.
EM_JS(int, js_open_audio, (int rate), {
  const Ctx = window.AudioContext || window.webkitAudioContext;
  if (!Ctx) return 0;
  let ctx;
  try { ctx = new Ctx({sampleRate: rate}); } catch (e) { ctx = new Ctx(); }
  Module.digsiteAudio = ctx;
  const out = Module.digsiteSound = {ctx: ctx, node: null, pull: null, written: 0, buf: 0, cap: 0};
  const pullFromMixer = () => {
    const frames = 1024;
    const node = ctx.createScriptProcessor(frames, 0, 1);
    const buf = _malloc(frames * 4);
    node.onaudioprocess = (ev) => {
      const data = ev.outputBuffer.getChannelData(0);
      _digsite_mix(buf, data.length);
      data.set(HEAPF32.subarray(buf >> 2, (buf >> 2) + data.length));
    };
    node.connect(ctx.destination);
    out.pull = node;
  };
  if (!ctx.audioWorklet || typeof AudioWorkletNode !== "function") {
    pullFromMixer();
    return 1;
  }
  ctx.audioWorklet.addModule("mixer-worklet.js").then(() => {
    const node = new AudioWorkletNode(ctx, "digsite-mixer",
                                      {numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1]});
    node.connect(ctx.destination);
    out.node = node;
  }).catch((e) => {
    console.warn("warning\tsound: the audio worklet did not load (" + e + "); mixing on the page instead");
    pullFromMixer();
  });
  return 1;
});

// Mixes what the worklet will play next: enough to stay a tenth of a second ahead of the output.
EM_JS(void, js_feed_audio, (), {
  const out = Module.digsiteSound;
  if (!out || !out.node || out.ctx.state !== "running") return;
  const rate = out.ctx.sampleRate;
  const now = Math.round(out.ctx.currentTime * rate);
  if (out.written < now) out.written = now;  // the output ran dry (a stall, a hidden page)
  const n = Math.min(now + Math.round(rate * 0.1) - out.written, Math.round(rate * 0.25));
  if (n < 128) return;
  if (out.cap < n) {
    if (out.buf) _free(out.buf);
    out.buf = _malloc(n * 4);
    out.cap = n;
  }
  _digsite_mix(out.buf, n);
  const block = HEAPF32.slice(out.buf >> 2, (out.buf >> 2) + n);
  out.node.port.postMessage(block, [block.buffer]);
  out.written += n;
});
// clang-format on

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void digsite_mix(float* out, int n) {
  if (g_mixer)
    g_mixer->Mix(out, n);
  else
    for (int i = 0; i < n; ++i) out[i] = 0;
}

namespace web {

WebAudio::WebAudio() {
  g_mixer = &mixer_;
  have_output_ = js_open_audio(frontend::kSampleRate) != 0;
}

void WebAudio::Drain(const std::vector<engine::AudioSource*>& sources, double now, float volume) {
  frontend::DrainPlays(sources, now, volume, have_output_, bank_, mixer_);
  if (have_output_) js_feed_audio();
}

}  // namespace web
