/*
 * Counts each initialise and pop call in file-level globals, then hands it to the device if one is
 * set; the device pointer is borrowed, and a reset drops it without freeing anything.
 */
#include "platform/services/haptics.h"

namespace tv {
namespace {
int g_initializes = 0;
int g_pops = 0;
Haptics::Device* g_device = nullptr;
}  // namespace

void Haptics::Initialize() {
  ++g_initializes;
  if (g_device) g_device->Initialize();
}

void Haptics::Pop() {
  ++g_pops;
  if (g_device) g_device->Pop();
}

int Haptics::initializeCount() { return g_initializes; }
int Haptics::popCount() { return g_pops; }

void Haptics::SetDevice(Device* device) { g_device = device; }
Haptics::Device* Haptics::device() { return g_device; }

void Haptics::ResetForTests() {
  g_initializes = g_pops = 0;
  g_device = nullptr;
}

}  // namespace tv
