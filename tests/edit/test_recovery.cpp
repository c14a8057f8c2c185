// The recovery record: drawing and undo history come back exactly; damaged bytes are refused.
#include "edit_fixture.h"
#include "recovery.h"
#include "selection.h"
#include "test_paths.h"
#include "transform.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

using test::EditFixture;
using test::SameGeometry;

TEST(Recovery, DrawingAndUndoHistoryRoundTrip)
{
    EditFixture f;
    const auto original = f.Shapes();
    SelectAll(f.d, f.s);
    f.s.EditCommand = cmd::Rotate;
    SetBasePoint(f.d, f.s, 3, 4);
    f.s.Op.TurnAngle = 0.3;
    ApplyOperation(f.d, f.s);
    SelectShape(f.d, f.diag);
    DeleteSelection(f.d, f.s);
    SelectShape(f.d, f.rect); // the selection is not kept
    bmpEngraving b;
    b.Layer = b.Color = 8;
    b.bmpData.resize(2);
    b.bmpData[1].pX = {0, 3};
    f.d.BmpList.push_back(b);
    f.d.BmpCount = 1;

    test::TempDir dir;
    const auto path = dir / RecoveryFileName;
    ASSERT_EQ(WriteRecoveryFile(path, f.d), "");
    Drawing back;
    ASSERT_TRUE(ReadRecoveryFile(path, back));
    EXPECT_EQ(back.PolyCount, f.d.PolyCount);
    EXPECT_EQ(back.UndoCount, 2);
    EXPECT_EQ(back.LayerIndex, f.d.LayerIndex);
    EXPECT_EQ(back.BmpList[1].bmpData[1].pX, (std::vector<int32_t>{0, 3}));
    EXPECT_EQ(back.Poly(f.rect).PSW & psw::Selected, 0);
    EXPECT_EQ(back.Poly(f.rect).Color, 3);
    for (int32_t n = 1; n <= f.d.PolyCount; ++n) {
        EXPECT_EQ(back.Poly(n).PointXY.size(), f.d.Poly(n).PointXY.size());
        EXPECT_EQ(back.Poly(n).PointXY[1].X, f.d.Poly(n).PointXY[1].X);
    }
    // The restored history undoes back to the drawing as it was first.
    EditState s;
    UndoLast(back, s);
    UndoLast(back, s);
    for (int32_t n = 1; n <= back.PolyCount; ++n) EXPECT_TRUE(SameGeometry(back.Poly(n), original[size_t(n - 1)])) << n;
}

TEST(Recovery, DamagedBytesAreRefusedAndLeaveTheDrawing)
{
    EditFixture f;
    const std::vector<std::byte> bytes = EncodeRecovery(f.d);
    Drawing keep;
    keep.PolyCount = 0;
    for (size_t cut : {size_t{0}, size_t{7}, size_t{12}, bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(DecodeRecovery(std::span(bytes).first(cut), keep));
        EXPECT_EQ(keep.PolyCount, 0);
    }
    std::vector<std::byte> huge = bytes;
    huge[8] = std::byte{0xFF}; // a polyline count far beyond the bytes
    huge[11] = std::byte{0x7F};
    EXPECT_FALSE(DecodeRecovery(huge, keep));
    // A layer list naming a shape that does not exist would be walked past the shapes later.
    Drawing dangling = f.d;
    dangling.List(2).push_back(dangling.PolyCount + 1);
    dangling.List(2)[0] += 1;
    EXPECT_FALSE(DecodeRecovery(EncodeRecovery(dangling), keep));
    EXPECT_EQ(keep.PolyCount, 0);
    EXPECT_TRUE(DecodeRecovery(bytes, keep));
    EXPECT_EQ(keep.PolyCount, 3);
}

} // namespace
} // namespace qx
