// Lights: the draw list.

#include "platform/media/light.h"

namespace tv {

// Holds a light's settings and keeps it on the active list while enabled. A copy takes the
// settings but draws its own serial, and joins the list through OnEnable.
Light::Light() : serial_(NextMediaSerial()) {}

Light::Light(const Light& o)
    : Behaviour<Light>(o),
      type(o.type),
      color(o.color),
      intensity(o.intensity),
      range(o.range),
      ambient(o.ambient),
      serial_(NextMediaSerial()) {}

Light::~Light() { ActiveList<Light>::Remove(this); }

void Light::OnEnable() { ActiveList<Light>::Add(this); }
void Light::OnDisable() { ActiveList<Light>::Remove(this); }

}  // namespace tv
