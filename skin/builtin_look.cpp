// The look the window is built with, the same in every mode: the default scheme's frame
// pictures, icon and border sizes, compiled in. Schemes and commands change it from there.
#include "app/Unitmain.h"
#include "ui/ansi_text.h"
#include "resources/skin/builtin_skin.h"
#include "skin/core/scheme_settings.h"
#include "skin/scheme_sizes.h"
#include "ui/picture_decoder.h"

namespace brenquil {

void TBrenquilExeBook::applyBuiltInLook() {
  const SchemeSettings sizes = ParseSchemeSettings(BuiltinSkinSizes());
  for (std::size_t i = 0; i < sizes.sizes.size(); ++i)
    if (sizes.sizes[i]) sizeSlot(i).set(*sizes.sizes[i]);
  AlignControls(this);

  const auto targets = schemePictureTargets();
  for (std::size_t i = 0; i < targets.size(); ++i) {
    auto* picture = qobject_cast<TImage*>(targets[i]);  // the backgrounds are the book's to choose
    const QByteArray bytes = BuiltinSkinPicture(kSchemePictureMembers[i]);
    if (!picture || bytes.isEmpty()) continue;
    const auto* jpeg = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    picture->setPicture(QPixmap::fromImage(DecodePicture({jpeg, static_cast<std::size_t>(bytes.size())},
                                                         PictureKind::Jpeg, kSchemePictureMembers[i])));
  }
}

}  // namespace brenquil
