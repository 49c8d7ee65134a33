#pragma once
// Everything the media layer offers, for files that use several of its parts.

#include "platform/media/animator.h"
#include "platform/media/audio_bus.h"
#include "platform/media/audio_source.h"
#include "platform/media/camera.h"
#include "platform/media/light.h"
#include "platform/media/material.h"
#include "platform/media/particle_system.h"
#include "platform/media/renderer.h"
#include "platform/media/text_label_3d.h"
