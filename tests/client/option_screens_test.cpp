// The three settings pages without a window: their layout at the scale of
// 854 x 480 (2: 427 x 240 units), their labels, and what a press on each
// control changes and saves.
#include "client/gui/option_screens.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/app/mouse_input.h"
#include "client/input_fixture.h"
#include "core/world/file_io.h"

namespace quarrow::test {
namespace {

// Matches OptionClicks::scale() while app.options.guiScale is 0. The slider and capture tests take
// positions from here and press through scale(), so the two have to agree.
const GuiScale kScale2 = computeGuiScale(WindowSize{854, 480}, 0);

// The anchor uses whole-number division: 427 / 2 = 213 and 240 / 6 = 40. At a height of 241 units
// the sixth is still 40.
TEST(OptionPages, LayoutFromTheCentreAndASixthOfTheHeight) {
    EXPECT_EQ(optionAnchor(kScale2).cx, 213);
    EXPECT_EQ(optionAnchor(kScale2).cy, 40);
    EXPECT_EQ(optionAnchor(computeGuiScale(WindowSize{854, 482}, 2)).cy, 40) << "H 241";
    // Keys fill two columns 160 units apart in rows of 24. Key 0 is at 213 - 155 = 58; key 9 is in
    // the right column of the fifth row, at y = 40 + 4 * 24 = 136. Index 10 follows the ten keys
    // and is the centred button at the bottom.
    const auto keys = controlsPageControls(kScale2);
    EXPECT_EQ(keys[0].x, 58);
    EXPECT_EQ(keys[0].y, 40);
    EXPECT_EQ(keys[9].x, 218);
    EXPECT_EQ(keys[9].y, 136);
    EXPECT_EQ(keys[10].x, 113);
    EXPECT_EQ(keys[10].y, 208);
    EXPECT_EQ(keys[0].width, 70);
    const auto options = optionsPageControls(kScale2);
    EXPECT_EQ(options[size_t(OptionsRow::Sensitivity)].x, 218);
    EXPECT_EQ(options[size_t(OptionsRow::Sensitivity)].y, 64);
    EXPECT_EQ(options[size_t(OptionsRow::VideoSettings)].y, 148);
    EXPECT_EQ(options[size_t(OptionsRow::Controls)].y, 172);
    EXPECT_EQ(videoPageControls(kScale2)[size_t(VideoRow::Fullscreen)].y, 136);
    EXPECT_EQ(videoPageControls(kScale2)[size_t(VideoRow::Done)].y, 208);
}

// Key 0 spans x from 58 up to but not including 128, and y from 40 up to 60. Half-open edges keep
// a point from belonging to two controls that touch, and a point in the gap between rows hits
// nothing.
TEST(OptionPages, ALeftOrTopEdgeHitsARightOrBottomEdgeDoesNot) {
    const auto keys = controlsPageControls(kScale2);
    EXPECT_EQ(optionControlAt(keys, {58, 40}), 0u);
    EXPECT_EQ(optionControlAt(keys, {128, 45}), std::nullopt);
    EXPECT_EQ(optionControlAt(keys, {60, 60}), std::nullopt);
    EXPECT_EQ(optionControlAt(keys, {127.5f, 59.5f}), 0u);
}

TEST(OptionPages, Labels) {
    Options o;
    std::array<char, 64> b;
    o.music = 0;
    EXPECT_EQ(optionsRowLabel(b, OptionsRow::Music, o), "Music: OFF");
    o.music = 0.999f;
    // Percentages are cut off, not rounded: 0.999 shows 99%, so 100% appears only at the very end
    // of the slider.
    EXPECT_EQ(optionsRowLabel(b, OptionsRow::Music, o), "Music: 99%");
    // The shown value is twice the stored one, so the middle, 0.5, reads 100%. Only the exact ends
    // 0 and 1 get words; 0.995 still shows 199%.
    const struct {
        float value;
        std::string_view text;
    } sensitivity[] = {{0, "Sensitivity: *yawn*"},
                       {1, "Sensitivity: HYPERSPEED!!!"},
                       {0.995f, "Sensitivity: 199%"},
                       {0.5f, "Sensitivity: 100%"},
                       {0.25f, "Sensitivity: 50%"}};
    for (const auto& c : sensitivity) EXPECT_EQ(sensitivityText(b, c.value), c.text) << c.value;
    o.fpsLimit = 1;
    EXPECT_EQ(videoRowLabel(b, VideoRow::Performance, o), "Performance: Balanced");
    o.fpsLimit = 0;
    EXPECT_EQ(videoRowLabel(b, VideoRow::Performance, o), "Performance: Max FPS");
    o.viewDistance = 0;
    EXPECT_EQ(videoRowLabel(b, VideoRow::RenderDistance, o), "Render Distance: Far");
    EXPECT_EQ(videoRowLabel(b, VideoRow::Graphics, o), "Graphics: Fancy");
    EXPECT_EQ(videoRowLabel(b, VideoRow::Anaglyph, o), "3D Anaglyph: OFF");
    EXPECT_EQ(optionsRowLabel(b, OptionsRow::InvertMouse, o), "Invert Mouse: OFF");
    // The flag marks the key being captured and adds the arrows around its name. A code without a
    // name, such as 0, must still give a visible label.
    EXPECT_EQ(keyButtonLabel(b, 119, true), "> W <");
    EXPECT_EQ(keyButtonLabel(b, 119, false), "W");
    EXPECT_EQ(keyButtonLabel(b, 0, false), "???");
    EXPECT_EQ(keyActionLabel(9), "Toggle Fog");
}

// The record as start-up leaves it, its base folder a temporary one.
class OptionClicks : public InputTest {
protected:
    // The process id in the name keeps test processes running at the same time out of each other's
    // options file. The folder has to exist before it is opened, because O_DIRECTORY does not
    // create it.
    OptionClicks() {
        folder = std::filesystem::temp_directory_path() / ("quarrow-options-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        app.baseDir = FileHandle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        app.overlays.optionsOpen = true;
    }
    // Runs before the InputTest part is destroyed, so the directory handle is still open here;
    // POSIX allows an open directory to be removed.
    ~OptionClicks() override { std::filesystem::remove_all(folder); }

    // A press at GUI point (x, y) of the scale in use.
    void pressAt(float x, float y) {
        // Mouse events are in window pixels while the layout is in GUI units, hence the factor.
        // The motion must come first, because the button event made here is given no position.
        const float s = scale().scale;
        handle(motionEvent(s * x, s * y));
        handle(buttonEvent(EventTag::MouseButtonDown, kMouseLeft));
    }
    void release() { handle(buttonEvent(EventTag::MouseButtonUp, kMouseLeft)); }
    // Reads the file anew each time. If nothing was saved yet the stream fails to open and the
    // result is an empty string, which the slider test relies on.
    std::string savedFile() {
        std::ifstream in(folder / "options.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Computed on every call, because pressing the GuiScale row changes the option and with it the
    // place of every control.
    GuiScale scale() const { return computeGuiScale(WindowSize{854, 480}, app.options.guiScale); }
    // Presses one unit inside the corner and does not release. That suits buttons, which act on
    // the press; a slider pressed this way would stay in dragging.
    void pressRow(OptionsRow row) {
        const OptionControl c = optionsPageControls(scale())[size_t(row)];
        pressAt(c.x + 1, c.y + 1);
    }
    void pressRow(VideoRow row) {
        const OptionControl c = videoPageControls(scale())[size_t(row)];
        pressAt(c.x + 1, c.y + 1);
    }

    std::filesystem::path folder;
};

TEST_F(OptionClicks, EachPressCyclesItsSettingAndSavesAtOnce) {
    std::vector<uint8_t> difficulties;
    for (int i = 0; i < 4; ++i) {
        pressRow(OptionsRow::Difficulty);
        difficulties.push_back(app.options.difficulty);
        // Checked inside the loop, so a save delayed until the page closes would fail.
        EXPECT_NE(savedFile().find("difficulty:" + std::to_string(app.options.difficulty)), std::string::npos);
    }
    EXPECT_EQ(difficulties, (std::vector<uint8_t>{3, 0, 1, 2})) << "Normal, then Hard, Peaceful, Easy, Normal";

    pressRow(OptionsRow::VideoSettings);
    ASSERT_TRUE(app.overlays.videoSettingsOpen);
    // Sets a known start, so the expected cycle does not depend on the default.
    app.options.fpsLimit = 0;
    std::vector<uint8_t> performance;
    for (int i = 0; i < 3; ++i) {
        pressRow(VideoRow::Performance);
        performance.push_back(app.options.fpsLimit);
    }
    EXPECT_EQ(performance, (std::vector<uint8_t>{1, 2, 0})) << "Max FPS, Balanced, Power saver, Max FPS";
    std::vector<uint8_t> scales;
    for (int i = 0; i < 4; ++i) {
        pressRow(VideoRow::GuiScale);
        scales.push_back(app.options.guiScale);
    }
    // Needs a start at 0. Each press lands only if the handler lays the page out at the scale
    // chosen by the press before, as pressRow does.
    EXPECT_EQ(scales, (std::vector<uint8_t>{1, 2, 3, 0})) << "each page laid out at the new scale";
    EXPECT_NE(savedFile().find("guiScale:0"), std::string::npos);
    pressAt(2, 2); // beside every control
    EXPECT_TRUE(app.overlays.videoSettingsOpen);
    // Done closes one page at a time: first back to the options page, which stayed open
    // underneath, then out of that.
    pressRow(VideoRow::Done);
    EXPECT_FALSE(app.overlays.videoSettingsOpen);
    EXPECT_TRUE(app.overlays.optionsOpen);
    pressRow(OptionsRow::Done);
    EXPECT_FALSE(app.overlays.optionsOpen);
}

TEST_F(OptionClicks, GraphicsAndSmoothLightingMarkEveryChunkForTheReMesh) {
    app.overlays.videoSettingsOpen = true;
    // Indexing inserts an empty mesh, enough to make the chunk count as loaded. The keys 7 and 9
    // are what the dirty set must hold afterwards.
    app.chunkRender.chunkMeshes[7];
    app.chunkRender.chunkMeshes[9];
    // The counter-case: an option that does not affect the meshes must not cause them all to be
    // rebuilt.
    pressRow(VideoRow::ViewBobbing);
    EXPECT_TRUE(app.chunkRender.dirtyChunks.empty());
    pressRow(VideoRow::Graphics);
    EXPECT_FALSE(app.options.fancyGraphics);
    EXPECT_EQ(app.chunkRender.dirtyChunks, (std::unordered_set<ChunkKey>{7, 9}));
    app.chunkRender.dirtyChunks.clear();
    pressRow(VideoRow::SmoothLighting);
    EXPECT_EQ(app.chunkRender.dirtyChunks.size(), 2u);
    app.chunkRender.chunkMeshes.clear();
}

TEST_F(OptionClicks, ASliderFollowsTheMouseAndIsSavedOnRelease) {
    const OptionControl music = optionsPageControls(kScale2)[size_t(OptionsRow::Music)];
    // The slider's travel starts 4 units inside its left edge and is 142 units long, so 71 units
    // along gives 71 / 142 = 0.5.
    pressAt(music.x + 4 + 71, music.y + 5);
    EXPECT_EQ(app.options.music, 0.5f);
    EXPECT_TRUE(app.sliderDragging);
    EXPECT_EQ(savedFile(), "") << "not saved while dragging";
    // The pointer goes far left of the slider with the button still held. The drag goes on outside
    // the control, and the value is clamped to 0 instead of turning negative.
    handle(motionEvent(0, 2 * (music.y + 5)));
    EXPECT_EQ(app.options.music, 0.0f);
    std::array<char, 64> b;
    EXPECT_EQ(optionsRowLabel(b, OptionsRow::Music, app.options), "Music: OFF");
    release();
    EXPECT_FALSE(app.sliderDragging);
    EXPECT_NE(savedFile().find("music:0.0\n"), std::string::npos) << savedFile();
    // The far end of the travel for a slider in the right column: (218 + 4 + 142) * 2 = 728 pixels
    // gives exactly 1.
    EXPECT_EQ(sliderValueAt(2, 2 * (218 + 4 + 142), kScale2), 1.0f);
}

// A capture has to see the key before the rule that Escape closes a page; otherwise Escape could
// never be bound. The first Escape ends the capture and leaves the page open, and only the second
// one goes back.
TEST_F(OptionClicks, EscapeWhileCapturingBindsEscape) {
    pressRow(OptionsRow::Controls);
    ASSERT_TRUE(app.overlays.controlsOpen);
    const auto keys = controlsPageControls(kScale2);
    pressAt(keys[2].x + 1, keys[2].y + 1);
    EXPECT_TRUE(app.overlays.keyCaptureActive);
    EXPECT_EQ(app.keyCaptureIndex, 2);
    // Pressing another key's button moves the capture without binding anything to the first one.
    pressAt(keys[3].x + 1, keys[3].y + 1);
    EXPECT_EQ(app.keyCaptureIndex, 3) << "the capture moves";
    press(kKeyEscape);
    EXPECT_EQ(app.options.keys[3], kKeyEscape);
    EXPECT_FALSE(app.overlays.keyCaptureActive);
    EXPECT_TRUE(app.overlays.controlsOpen);
    EXPECT_NE(savedFile().find("key_key.right:" + std::to_string(kKeyEscape)), std::string::npos);
    press(kKeyEscape);
    EXPECT_FALSE(app.overlays.controlsOpen) << "not capturing, Escape goes back";
    EXPECT_TRUE(app.overlays.optionsOpen);
}

} // namespace
} // namespace quarrow::test
