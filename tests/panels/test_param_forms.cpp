// The cut, engraving, integrated and communication dialogs' rules: box checks, the working copy,
// what "确定" copies, the defaults file, node spacing and the port list.
#include "param_forms.h"

#include "test_paths.h"

#include <gtest/gtest.h>

namespace qx::test {

namespace {

// Drives the dialogs' rules through form objects and free functions. A LayerParamForm starts from
// the caller's layers, Commit either stores a box text in the form's working copy or returns a
// message, and Confirm writes edited fields back to the caller. SaveDefaults and LoadDefaults
// exchange the working copy with a file, which the tests keep in a temporary folder. The remaining
// tests convert system settings to box texts and back. This factor, about 266.67 steps per mm,
// turns engraving spacing into whole steps.
constexpr double PulsePerMmY = 6400.0 / 24.0;

} // namespace

TEST(LayerParamForm, CutBoxesStoreAcceptedValuesAndRefuseOthers)
{
    LayerParams layers = DefaultLayerParams();
    LayerParamForm form(LayerDialogKind::Cut, layers, PulsePerMmY);
    form.ChooseLayer(2);
    struct Row {
        int box;
        const char* text;
        const char* message;
    };
    const Row rows[] = {
        {3, "100", nullptr},
        {3, "100.5", "此值必须为介于0到100之间的有效数字"},
        {7, "-1", "此值必须为介于0到100之间的有效数字"},
        {5, "255", nullptr},
        {6, "256", "此值必须为介于0到255之间的有效数字"},
        {2, "0", "此值必须为大于0的有效数字"},
        {11, "abc", "此值必须为大于0的有效数字"},
        {10, "12.5", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.box) + " " + row.text);
        // An empty optional means the text was accepted and stored. The rows share one form, so a
        // refused text must leave the value stored by an earlier row in place.
        const auto message = form.Commit(row.box, row.text);
        if (row.message) EXPECT_EQ(message.value_or(""), row.message);
        else EXPECT_FALSE(message);
    }
    // Box 3 takes a percentage: 100 % is stored as 255. The later "100.5" was refused, so the box
    // still shows 100.
    EXPECT_EQ(form.Work()[2].Power1, 255);
    EXPECT_EQ(form.Work()[2].LeadOrPause, 255);
    EXPECT_EQ(form.Work()[2].LaserOffDelay, 0); // refused, not stored
    EXPECT_FLOAT_EQ(form.Work()[2].TopSpeed, 250);
    // Box 10 belongs to the mixed layer, even though layer 2 is the chosen one.
    EXPECT_FLOAT_EQ(form.Work()[MixedLayer].Accel, 12.5f);
    EXPECT_EQ(form.Text(3), "100");
    EXPECT_EQ(layers, DefaultLayerParams()); // nothing stored before "确定"
}

// "确定" once copied whole records and so overwrote the output and pause flags of the layers.
TEST(LayerParamForm, ConfirmCopiesOnlyTheFieldsTheDialogEdits)
{
    LayerParams layers = DefaultLayerParams();
    LayerParamForm cut(LayerDialogKind::Cut, layers, PulsePerMmY);
    // Flags set elsewhere while the dialog is open.
    layers[1].NoOutput = 1;
    layers[1].PauseOrDensity = 1;
    // Changed after the form took its values, so the form still holds the older power. Confirm
    // would bring that back if it copied the whole mixed record.
    layers[MixedLayer].Power1 = 7;
    layers[MixedLayer].NoOutput = 1;
    cut.ChooseLayer(1);
    ASSERT_FALSE(cut.Commit(0, "9"));
    ASSERT_FALSE(cut.Commit(9, "11"));
    cut.SetMode(1);
    EXPECT_TRUE(cut.SetColor(0x123456));
    // The result tells whether the colour changed, so setting the same one again gives false.
    EXPECT_FALSE(cut.SetColor(0x123456));
    cut.Confirm(layers);
    EXPECT_FLOAT_EQ(layers[1].StartSpeed, 9);
    EXPECT_EQ(layers[1].EngraveMode, 1);
    EXPECT_EQ(layers[1].LayerColor, 0x123456);
    EXPECT_EQ(layers[1].NoOutput, 1);
    EXPECT_EQ(layers[1].PauseOrDensity, 1);
    EXPECT_FLOAT_EQ(layers[MixedLayer].StartSpeed, 11);
    EXPECT_EQ(layers[MixedLayer].Power1, 7);
    EXPECT_EQ(layers[MixedLayer].NoOutput, 1);
    // Layer 8 is an engraving layer, which confirming the cut dialog must leave untouched.
    EXPECT_EQ(layers[8], DefaultLayerRecord(8));
}

TEST(LayerParamForm, EngravingDensityRunsAlongYAndKeepsAtLeastOneStep)
{
    LayerParams layers = DefaultLayerParams();
    LayerParamForm eng(LayerDialogKind::Engraving, layers, PulsePerMmY);
    EXPECT_EQ(eng.LayerNames(), (std::vector<std::string>{"雕刻层0", "雕刻层1", "雕刻层2"}));
    eng.ChooseLayer(1);
    // The engraving list counts from 0 while its layers start at 8, so entry 1 is layer 9.
    EXPECT_EQ(eng.ChosenLayer(), 9);
    ASSERT_FALSE(eng.Commit(5, "0.1"));
    EXPECT_EQ(eng.Work()[9].PauseOrDensity, 27); // 0.1 mm × 266.67 steps/mm
    EXPECT_EQ(eng.Text(5), "0.1012"); // 0.10125, half to even
    ASSERT_FALSE(eng.Commit(5, "0.0001"));
    // 0.0001 mm is about 0.027 steps and would round to 0; the minimum of 1 keeps the spacing
    // usable.
    EXPECT_EQ(eng.Work()[9].PauseOrDensity, 1);
    EXPECT_EQ(eng.Commit(5, "0").value_or(""), "此值必须为大于0的有效数字");
    ASSERT_FALSE(eng.Commit(3, "40"));
    // 40 % of 255 is 102, which converts back to exactly 40.
    EXPECT_EQ(eng.Work()[9].Power1, 102);
    EXPECT_EQ(eng.Text(3), "40");
}

TEST(LayerParamForm, DefaultsFileKeepsTheOtherDialogsRecords)
{
    TempDir dir;
    LayerParams file = DefaultLayerParams();
    file[0].TopSpeed = 111;
    file[9].TopSpeed = 99;
    ASSERT_EQ(WriteLayerFile(dir.Path(), file), "");

    LayerParams layers = DefaultLayerParams();
    layers[9].TopSpeed = 55;
    LayerParamForm eng(LayerDialogKind::Engraving, layers, PulsePerMmY);
    ASSERT_FALSE(eng.Commit(7, "4")); // idle acceleration
    // Saving merges: the file keeps its own cut record with 111, while layer 9 goes from 99 to the
    // form's 55.
    ASSERT_EQ(eng.SaveDefaults(dir.Path()), "");
    LayerParams stored;
    ReadLayerFile(dir.Path(), stored);
    EXPECT_FLOAT_EQ(stored[0].TopSpeed, 111); // cut layers of the file stay
    EXPECT_FLOAT_EQ(stored[9].TopSpeed, 55);
    EXPECT_FLOAT_EQ(stored[MixedLayer].Accel, 4);

    // Reading the defaults in the engraving dialog leaves the cut layers' working values alone.
    LayerParamForm cut(LayerDialogKind::Cut, layers, PulsePerMmY);
    ASSERT_FALSE(cut.Commit(2, "321"));
    file[0].TopSpeed = 1;
    // Puts 99 back for layer 9, so the load below has to replace the 55 in the working copy.
    ASSERT_EQ(WriteLayerFile(dir.Path(), file), "");
    cut.ChooseLayer(3);
    eng.LoadDefaults(dir.Path());
    EXPECT_FLOAT_EQ(eng.Work()[9].TopSpeed, 99);
    cut.ChooseLayer(0);
    EXPECT_EQ(cut.Text(2), "321");

    // A folder that cannot take the file is reported.
    EXPECT_NE(eng.SaveDefaults(dir / "missing" / "deeper"), "");
}

TEST(IntegratedForm, ChecksAndNodeSpacingStoredOnlyWhenChanged)
{
    const auto& boxes = IntegratedBoxes();
    // Both limits are exclusive, so 90 and 180 themselves are refused.
    EXPECT_EQ(CheckBoxText(boxes[0].check, "90").value_or(""), "此值必须为大于90小于180的有效数字");
    EXPECT_EQ(CheckBoxText(boxes[0].check, "180").value_or(""), "此值必须为大于90小于180的有效数字");
    EXPECT_FALSE(CheckBoxText(boxes[0].check, "135"));
    EXPECT_EQ(CheckBoxText(boxes[3].check, "-0.1").value_or(""), "此值不得小于0");

    SystemSettings s;
    s.NodeSpacingSq = 0.02f; // root 0.1414213…, shown to 5 decimals
    s.DstSmooth = -1;
    IntegratedForm f = IntegratedTexts(s);
    EXPECT_EQ(f.texts[3], "0.14142");
    // The form holds a choice index, not the setting: -1 is choice 0, and choice 1 is stored as 0.
    EXPECT_EQ(f.dstSmooth, 0);
    StoreIntegrated(f, s);
    // Squaring the shown 0.14142 would give about 0.0199996, so a store without an edit must keep
    // the old value.
    EXPECT_FLOAT_EQ(s.NodeSpacingSq, 0.02f); // unchanged text: no drift
    f.texts[3] = "0.5";
    f.openOrder = 1;
    f.dstSmooth = 1;
    StoreIntegrated(f, s);
    EXPECT_FLOAT_EQ(s.NodeSpacingSq, 0.25f);
    EXPECT_EQ(IntegratedTexts(s).texts[3], "0.5");
    EXPECT_EQ(s.OpenOrder, 1);
    EXPECT_EQ(s.DstSmooth, 0);
}

TEST(CommForm, DelaysAndPortList)
{
    EXPECT_EQ(CheckDelay("-1").value_or(""), "此值不得小于0");
    EXPECT_EQ(CheckDelay("abc").value_or(""), "此值不得小于0");
    EXPECT_EQ(CheckDelay("1e12").value_or(""), "此值必须为介于0到2147483647之间的有效数字");
    EXPECT_FALSE(CheckDelay("0"));
    SystemSettings s;
    StoreDelays("20.5", "31.5", s);
    // Halves round to the even neighbour: 20.5 becomes 20 and 31.5 becomes 32.
    EXPECT_EQ(s.RecvDelay, 20);
    EXPECT_EQ(s.SendDelay, 32);

    // The index is the port number, so slot 5 becomes COM5; slot 0 yields no entry.
    std::vector<std::string> names(17);
    names[0] = "5";
    names[2] = "匿名设备        ";
    names[5] = "LASER-7         ";
    const auto entries = PortEntries(names);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].text, "COM5");
    EXPECT_EQ(entries[1].device, "LASER-7");
    // Returns an index into the entries, not a port number: COM5 is the second entry, hence 1, and
    // a port without an entry gives -1.
    EXPECT_EQ(PreselectedEntry(entries, 5), 1);
    EXPECT_EQ(PreselectedEntry(entries, 3), -1);
}

} // namespace qx::test
