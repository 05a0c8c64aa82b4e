// The kind of face a font name asks for, which picks the faces it falls back to.
#include <gtest/gtest.h>

#include "richview/core/txt_style.h"

namespace brenquil {
namespace {

// One row of the table: a font family name and the FaceKind that FaceKindOf must return for it.
// The rows cover Latin names, CJK names and an all-capitals spelling.
struct KindRow {
  const char* family;
  FaceKind kind;
};

class FaceKindTest : public testing::TestWithParam<KindRow> {};

// No name generator is passed, so each row is named only by its index. Streaming the family after
// the check makes a failing row show the font it was given.
TEST_P(FaceKindTest, FromTheName) { EXPECT_EQ(FaceKindOf(GetParam().family), GetParam().kind) << GetParam().family; }

// "Symbol" is expected to be Sans. "DejaVu Sans Mono" is expected to be Mono even though it
// contains "Sans", and "DejaVu Serif" is expected to be Serif, so the name's words alone do not
// settle the kind.
INSTANTIATE_TEST_SUITE_P(
    Names, FaceKindTest,
    testing::Values(KindRow{"Arial", FaceKind::Sans}, KindRow{"Microsoft Sans Serif", FaceKind::Sans},
                    KindRow{"MS Sans Serif", FaceKind::Sans}, KindRow{"SimHei", FaceKind::Sans},
                    KindRow{"黑体", FaceKind::Sans}, KindRow{"Arial Unicode MS", FaceKind::Sans},
                    KindRow{"", FaceKind::Sans}, KindRow{"Times New Roman", FaceKind::Serif},
                    KindRow{"Georgia", FaceKind::Serif}, KindRow{"DejaVu Serif", FaceKind::Serif},
                    KindRow{"SimSun", FaceKind::Serif}, KindRow{"宋体", FaceKind::Serif},
                    KindRow{"楷体_GB2312", FaceKind::Serif}, KindRow{"FangSong", FaceKind::Serif},
                    KindRow{"Courier New", FaceKind::Mono}, KindRow{"COURIER", FaceKind::Mono},
                    KindRow{"Consolas", FaceKind::Mono}, KindRow{"DejaVu Sans Mono", FaceKind::Mono},
                    KindRow{"Symbol", FaceKind::Sans}));

}  // namespace
}  // namespace brenquil
