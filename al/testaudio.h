/*
 * Supplies a fixture that opens audio output for each test, and a decoder whose bytes depend only
 * on their offset, so a test can work out what any read delivers.
 */
#ifndef QOR_AL_TESTAUDIO_H_
#define QOR_AL_TESTAUDIO_H_

// An opened device with a current context, and a decoder of made-up samples.

#include "al/context.h"
#include "al/device.h"
#include "al/sounddecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace Qor::AL::Test {

class AudioTest : public ::testing::Test {
protected:
    // Declared before the context, which is built from it and destroyed first.
    Device device;
    Context context{device};
};

// Delivers size bytes counting up from 0.
class CountingDecoder : public SoundDecoder {
public:
    CountingDecoder(unsigned total, unsigned freq, int fmt = FORMAT_STEREO16, bool sets_eof = false)
        : total_(total),
          sets_eof_(sets_eof)
    {
        frequency = freq;
        format = fmt;
    }

    void seek(unsigned offset) override { position_ = std::min(offset, total_); }

    unsigned read(char *buffer, unsigned length) override
    {
        // position_ never passes total_, so this cannot wrap, and gives 0 at the end.
        unsigned n = std::min(length, total_ - position_);
        // Values repeat every 256 bytes: offset 300 holds 44.
        for (unsigned i = 0; i < n; ++i)
            buffer[i] = static_cast<char>(position_ + i);
        position_ += n;
        if (sets_eof_ && position_ == total_)
            eof = true;
        return n;
    }

private:
    unsigned total_;
    unsigned position_ = 0;
    bool sets_eof_;
};

} // namespace Qor::AL::Test

#endif
