// 3D text labels: the draw list.

#include "platform/media/text_label_3d.h"

namespace tv {

TextLabel3D::TextLabel3D() : serial_(NextMediaSerial()) {}

// Fields are copied by hand, so one added to the class must be added here too, or copies get its
// default. serial_ is the exception: a copy draws a new one.
TextLabel3D::TextLabel3D(const TextLabel3D& o)
    : Behaviour<TextLabel3D>(o),
      text(o.text),
      color(o.color),
      fontSize(o.fontSize),
      characterSize(o.characterSize),
      alignment(o.alignment),
      bold(o.bold),
      outline(o.outline),
      outlineColor(o.outlineColor),
      outlineWidth(o.outlineWidth),
      faceCamera(o.faceCamera),
      background(o.background),
      backgroundPadding(o.backgroundPadding),
      drawOnTop(o.drawOnTop),
      serial_(NextMediaSerial()) {}

// Removed here as well as in OnDisable, so the list keeps no pointer to a destroyed label.
TextLabel3D::~TextLabel3D() { ActiveList<TextLabel3D>::Remove(this); }

void TextLabel3D::OnEnable() { ActiveList<TextLabel3D>::Add(this); }
void TextLabel3D::OnDisable() { ActiveList<TextLabel3D>::Remove(this); }

}  // namespace tv
