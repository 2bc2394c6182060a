#ifndef QOR_AL_FORMAT_H_
#define QOR_AL_FORMAT_H_

namespace Qor::AL {

// Sample formats and source states with the values of the OpenAL headers, so that callers
// need not include those.
enum : int {
    FORMAT_MONO8 = 0x1100,
    FORMAT_MONO16 = 0x1101,
    FORMAT_STEREO8 = 0x1102,
    FORMAT_STEREO16 = 0x1103,
};

enum : int {
    STATE_INITIAL = 0x1011,
    STATE_PLAYING = 0x1012,
    STATE_PAUSED = 0x1013,
    STATE_STOPPED = 0x1014,
};

} // namespace Qor::AL

#endif
