#include "platform/web/audio_out.h"

#include <emscripten.h>

#include <cstdlib>

namespace web {
namespace {

struct Output {
  AudioPull pull = nullptr;
  void* user = nullptr;
  float* buffer = nullptr;
  int capacity = 0;  // frames
  uint32_t id = 0;
};
Output g_out;
uint32_t g_nextId = 1;

// The graph lives on the page as Module.tvAudio. A ScriptProcessorNode runs on the main thread,
// which is where the single-threaded game and its mixer live, so it calls straight into the wasm.
EM_JS(int, tv_audio_open, (int sampleRate), {
  var AC = window.AudioContext || window.webkitAudioContext;
  if (!AC) return 0;
  if (Module.tvAudio) return 1;
  // The context is made at the first touch: no sound could play before it, and making one costs
  // the start a tenth of a second.
  var a = Module.tvAudio = {ctx: null, node: null, unlocked: false, suspended: false};
  var make = function() {
    var ctx;
    try {
      ctx = new AC({sampleRate: sampleRate});
    } catch (e) {
      ctx = new AC();
    }
    var node = ctx.createScriptProcessor(1024, 0, 2);
    node.onaudioprocess = function(ev) {
      var out = ev.outputBuffer;
      var n = out.length;
      var ptr = Module._tv_web_audio_fill(n);
      var l = out.getChannelData(0), r = out.getChannelData(1);
      if (!ptr) {
        l.fill(0);
        r.fill(0);
        return;
      }
      var src = HEAPF32.subarray(ptr >> 2, (ptr >> 2) + 2 * n);
      for (var i = 0; i < n; ++i) {
        l[i] = src[2 * i];
        r[i] = src[2 * i + 1];
      }
    };
    node.connect(ctx.destination);
    a.ctx = ctx;
    a.node = node;
  };
  var events = ['pointerdown', 'touchend', 'mousedown', 'keydown'];
  var unlock = function() {
    a.unlocked = true;
    if (!a.ctx) make();
    if (!a.suspended && a.ctx.state !== 'running') a.ctx.resume();
    if (a.ctx.state === 'running') {
      events.forEach(function(t) {
        document.removeEventListener(t, unlock, true);
      });
    }
  };
  events.forEach(function(t) {
    document.addEventListener(t, unlock, true);
  });
  return 1;
});

EM_JS(void, tv_audio_suspend, (int suspended), {
  var a = Module.tvAudio;
  if (!a) return;
  a.suspended = !!suspended;
  if (!a.ctx) return;
  if (suspended) a.ctx.suspend();
  else if (a.unlocked) a.ctx.resume();
});

EM_JS(int, tv_audio_running, (), {
  var a = Module.tvAudio;
  return a && a.ctx && a.ctx.state === 'running' ? 1 : 0;
});

}  // namespace

uint32_t OpenAudioOutput(int sampleRate, AudioPull pull, void* user) {
  if (!tv_audio_open(sampleRate)) return 0;
  g_out.pull = pull;
  g_out.user = user;
  g_out.id = g_nextId++;
  return g_out.id;
}

void CloseAudioOutput(uint32_t id) {
  if (id != g_out.id) return;
  g_out.pull = nullptr;
  g_out.user = nullptr;
  g_out.id = 0;
}

void SetAudioSuspended(bool suspended) { tv_audio_suspend(suspended ? 1 : 0); }
bool AudioRunning() { return tv_audio_running() != 0; }

}  // namespace web

// Called by the page's audio graph for each block: the frames, or null for silence.
extern "C" EMSCRIPTEN_KEEPALIVE float* tv_web_audio_fill(int frames) {
  using web::g_out;
  if (!g_out.pull || frames <= 0) return nullptr;
  if (frames > g_out.capacity) {
    std::free(g_out.buffer);
    g_out.buffer = static_cast<float*>(std::malloc(sizeof(float) * 2 * size_t(frames)));
    g_out.capacity = g_out.buffer ? frames : 0;
    if (!g_out.buffer) return nullptr;
  }
  g_out.pull(g_out.user, g_out.buffer, frames);
  return g_out.buffer;
}
