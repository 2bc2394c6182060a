#ifndef QOR_IO_CONSOLE_H_
#define QOR_IO_CONSOLE_H_

#include "io/descriptorstream.h"
#include "io/eventobject.h"

namespace Qor::IO {

// The process's standard input (0), output (1) and error (2) as streams. The three exist once
// and live until the process exits.
class Console : public DescriptorStream<EventObject> {
public:
    // Creates all three on the first call; n other than 0, 1, 2 throws std::invalid_argument.
    static Console &instance(int n);

    // Restores the input terminal's attributes if this program changed them.
    ~Console() override;

    const Handle &get_event_handle() override { return handle_; }

    // Terminal control of the input; echo errors are ignored.
    void set_local_echo(bool on);
    // Line by line with the terminal's start-up end-of-file and end-of-line characters, or
    // every byte as soon as it arrives.
    void set_line_buffer(bool on);
    // Rows and columns of the terminal of an output console.
    void get_size(unsigned &rows, unsigned &cols);
    // Makes this console's descriptor a duplicate of other's.
    void redirect(Base &other);

private:
    explicit Console(int n);

    int stream_;
};

// Bound before main; during static initialisation use Console::instance.
extern Console &cin;
extern Console &cout;
extern Console &cerr;

} // namespace Qor::IO

#endif
