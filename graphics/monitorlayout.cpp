/*
 * Turns records of X outputs into sorted, linked monitors and one list of video modes. add_output
 * appends a monitor with its modes; finish follows the last output and sorts, links neighbours and
 * settles the primary. Monitors and modes point at each other, which works because the list and
 * the deque keep their elements in place as they grow. find_mode folds near-duplicates while modes
 * are added and also answers later lookups. Ids live in separate vectors, reached through the
 * index stored in each monitor or mode.
 */
#include "graphics/monitorlayout.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace Qor::Graphics {

namespace {

constexpr std::size_t edid_block_size = 128;
constexpr std::size_t edid_descriptor_offsets[] = {54, 72, 90, 108};
constexpr unsigned char edid_monitor_name_tag = 0xFC;
constexpr std::size_t edid_text_offset = 5;
constexpr std::size_t edid_text_size = 13;

bool is_active(const Monitor &monitor)
{
    return monitor.desktop_settings.mode != nullptr;
}

float current_rate(const Monitor &monitor)
{
    const VideoMode *mode = monitor.current_settings.mode;
    return mode ? mode->rate : 0.0f;
}

unsigned long area(const VideoMode &mode)
{
    return static_cast<unsigned long>(mode.width) * mode.height;
}

} // namespace

float MonitorLayout::mode_rate(unsigned long dot_clock, unsigned h_total, unsigned v_total)
{
    // For a dot clock of 148500000 and totals of 2200 and 1125, this is 2475000 pixels a frame,
    // which gives 60 Hz.
    const std::uint32_t pixels = std::uint32_t(h_total) * std::uint32_t(v_total);
    if (pixels == 0)
        return 0;
    return float(dot_clock) / float(pixels);
}

std::optional<std::string> MonitorLayout::edid_name(std::span<const unsigned char> edid)
{
    std::optional<std::string> name;
    if (edid.size() < edid_block_size)
        return name;
    for (std::size_t offset : edid_descriptor_offsets) {
        const unsigned char *block = edid.data() + offset;
        // Byte 3 is a tag only when the first two bytes are 0; otherwise the block holds a
        // detailed timing.
        if (block[0] != 0 || block[1] != 0 || block[3] != edid_monitor_name_tag)
            continue;
        std::string text(reinterpret_cast<const char *>(block + edid_text_offset), edid_text_size);
        // Without a line feed, find returns npos and substr keeps all 13 bytes.
        name = text.substr(0, text.find('\n'));
    }
    return name;
}

void MonitorLayout::add_output(const Output &output)
{
    Monitor &monitor = monitors_.emplace_back();
    // Taken before the push, so index is the position in both by_index_ and output_ids_. Sorting
    // the list later does not change it.
    monitor.index = unsigned(by_index_.size());
    by_index_.push_back(&monitor);
    output_ids_.push_back(output.id);
    monitor.name = edid_name(output.edid).value_or(output.name);
    if (output.crtc) {
        monitor.desktop_settings.rotation = output.crtc->rotation;
        monitor.desktop_settings.x = output.crtc->x;
        monitor.desktop_settings.y = output.crtc->y;
    }
    if (output.primary)
        primary_ = &monitor;

    for (const ModeInfo &info : output.modes) {
        VideoMode mode(info.width, info.height);
        mode.index = unsigned(modes_.size());
        mode.monitor = &monitor;
        mode.rate = mode_rate(info.dot_clock, info.h_total, info.v_total);
        // A near-duplicate stands for the listed mode, also as the desktop mode.
        const VideoMode *listed = find_mode(mode, 0.01f);
        // Only a newly listed mode gets an id, which keeps mode_ids_ in step with modes_.
        if (!listed) {
            listed = &modes_.emplace_back(mode);
            mode_ids_.push_back(info.id);
            monitor.video_modes.push_back(listed);
        }
        // This compares the record's own id, so a current mode that was folded away still selects
        // the entry standing for it.
        if (output.crtc && output.crtc->mode_id != 0 && output.crtc->mode_id == info.id)
            monitor.desktop_settings.mode = listed;
    }
    monitor.current_settings = monitor.desktop_settings;
}

void MonitorLayout::finish()
{
    // Active monitors come first, each group ordered by x. Sorting a std::list relinks its nodes,
    // so the pointers in by_index_, primary_ and the modes stay valid, and equal elements keep the
    // order they were added in.
    monitors_.sort([](const Monitor &a, const Monitor &b) {
        if (is_active(a) != is_active(b))
            return is_active(a);
        return a.desktop_settings.x < b.desktop_settings.x;
    });

    Monitor *previous = nullptr;
    for (Monitor &monitor : monitors_) {
        if (!is_active(monitor))
            continue;
        monitor.prev_monitor = previous;
        if (previous)
            previous->next_monitor = &monitor;
        previous = &monitor;
    }

    // An output marked primary keeps that role only while it has a mode. Otherwise the largest
    // active desktop mode decides, and the strict comparison leaves ties to the leftmost monitor.
    if (primary_ && is_active(*primary_))
        return;
    primary_ = nullptr;
    for (const Monitor &monitor : monitors_) {
        if (is_active(monitor) &&
            (!primary_ || area(*monitor.desktop_settings.mode) > area(*primary_->desktop_settings.mode)))
            primary_ = &monitor;
    }
}

const VideoMode &MonitorLayout::get_desktop_mode() const
{
    if (!primary_ || !primary_->desktop_settings.mode)
        throw std::logic_error("no desktop mode");
    return *primary_->desktop_settings.mode;
}

// Candidates have the wanted size and, when it names one, the wanted monitor. A wanted rate
// other than 0 admits rates within the tolerance; a rate of 0 aims at the rate of the monitor's
// current mode with no tolerance. The nearest rate wins, the earliest on ties.
const VideoMode *MonitorLayout::find_mode(const VideoMode &wanted, float tolerance) const
{
    const VideoMode *best = nullptr;
    float best_difference = 0;
    for (const VideoMode &mode : modes_) {
        if (mode.width != wanted.width || mode.height != wanted.height)
            continue;
        if (wanted.monitor && mode.monitor != wanted.monitor)
            continue;
        float difference;
        if (wanted.rate != 0) {
            // The negated form also rejects a NaN rate, for which both comparisons are false.
            if (!(mode.rate >= wanted.rate - tolerance && mode.rate <= wanted.rate + tolerance))
                continue;
            difference = std::fabs(mode.rate - wanted.rate);
        } else {
            const Monitor &monitor = wanted.monitor ? *wanted.monitor : *mode.monitor;
            // A monitor without a current mode counts as 0 Hz, so its lowest rate comes nearest.
            difference = std::fabs(mode.rate - current_rate(monitor));
        }
        if (!best || difference < best_difference) {
            best = &mode;
            best_difference = difference;
        }
    }
    return best;
}

void MonitorLayout::set_current_settings(const Monitor &monitor, const Monitor::Settings &settings)
{
    // The caller holds a const monitor; its index leads to the mutable one. An index out of range
    // throws std::out_of_range.
    by_index_.at(monitor.index)->current_settings = settings;
}

} // namespace Qor::Graphics
