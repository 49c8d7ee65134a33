#pragma once
// The phone's haptics helper: an initialise call and a short "pop" vibration. Every call is
// counted (tests and headless runs read the counts); a device that can make a pop felt, such as the
// desktop's game controller, is handed each call. Without a device nothing else happens, and
// nothing is logged per pop. The game decides whether to pop (its vibration setting); this layer
// does not.

namespace tv {

class Haptics {
 public:
  class Device {
   public:
    virtual ~Device() = default;
    virtual void Initialize() = 0;
    virtual void Pop() = 0;
  };

  static void Initialize();
  static void Pop();

  static int initializeCount();
  static int popCount();

  // The device that feels the calls, or none. The caller keeps it alive while it is set.
  static void SetDevice(Device* device);
  static Device* device();

  // Counts back to zero, no device.
  static void ResetForTests();
};

}  // namespace tv
