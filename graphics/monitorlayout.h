#ifndef QOR_GRAPHICS_MONITORLAYOUT_H_
#define QOR_GRAPHICS_MONITORLAYOUT_H_

#include "graphics/monitor.h"
#include "graphics/videomode.h"

#include <deque>
#include <list>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Qor::Graphics {

// The monitors and video modes of a display, built from plain records of its outputs. Monitors
// and modes keep their addresses for the life of the layout.
class MonitorLayout {
public:
    struct ModeInfo {
        unsigned long id = 0; // X mode id
        unsigned width = 0;
        unsigned height = 0;
        unsigned long dot_clock = 0;
        unsigned h_total = 0;
        unsigned v_total = 0;
    };

    // The CRTC driving an output.
    struct Crtc {
        unsigned long mode_id = 0; // 0 when the CRTC is off
        VideoRotation rotation = ROTATE_NORMAL;
        int x = 0;
        int y = 0;
    };

    struct Output {
        unsigned long id = 0; // X output id
        std::string name;
        std::vector<unsigned char> edid; // the base block, or empty
        std::optional<Crtc> crtc;
        bool primary = false;
        std::vector<ModeInfo> modes; // in the output's order
    };

    MonitorLayout() = default;
    MonitorLayout(const MonitorLayout &) = delete;
    MonitorLayout &operator=(const MonitorLayout &) = delete;

    // Adds outputs in the X order; finish sorts and links the monitors and picks the primary.
    void add_output(const Output &output);
    void finish();

    const std::list<Monitor> &get_monitors() const { return monitors_; }
    const Monitor *get_primary_monitor() const { return primary_; }
    const std::deque<VideoMode> &get_modes() const { return modes_; }

    // Throws std::logic_error "no desktop mode".
    const VideoMode &get_desktop_mode() const;
    // The listed mode nearest to wanted (see the comment in the source), or null.
    const VideoMode *find_mode(const VideoMode &wanted, float tolerance) const;

    unsigned long get_output_id(const Monitor &monitor) const { return output_ids_.at(monitor.index); }
    unsigned long get_mode_id(const VideoMode &mode) const { return mode_ids_.at(mode.index); }
    void set_current_settings(const Monitor &monitor, const Monitor::Settings &settings);

    // The refresh rate in Hz, 0 when a total is 0.
    static float mode_rate(unsigned long dot_clock, unsigned h_total, unsigned v_total);
    // The monitor name from an EDID base block: the last name descriptor wins.
    static std::optional<std::string> edid_name(std::span<const unsigned char> edid);

private:
    std::list<Monitor> monitors_;
    std::vector<Monitor *> by_index_;
    const Monitor *primary_ = nullptr;
    std::deque<VideoMode> modes_;
    std::vector<unsigned long> output_ids_;
    std::vector<unsigned long> mode_ids_;
};

} // namespace Qor::Graphics

#endif
