#pragma once
// Where the main frame places its pages: both page skins (remote_info.xml, chatbox.xml) are laid
// out for this size, at this place under the frame's header (skin.xml). The frame places its
// pages with these; the tests and the demo that click on the real program take the pages'
// origin from here too (tests/support/program_layout.h, scripts/demo_steps.sh reads both).

namespace main_frame_layout {

constexpr int kPageX = 1;
constexpr int kPageY = 100;
constexpr int kPageWidth = 797;
constexpr int kPageHeight = 565;

} // namespace main_frame_layout
