// Creation stamps for the media components' draw lists.

#include "platform/media/active_list.h"

namespace tv {

uint64_t NextMediaSerial() {
  static uint64_t next = 0;
  return ++next;
}

}  // namespace tv
