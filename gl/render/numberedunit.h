#ifndef QOR_GL_RENDER_NUMBEREDUNIT_H_
#define QOR_GL_RENDER_NUMBEREDUNIT_H_

#include <deque>
#include <stdexcept>

namespace Qor::GL {

// One of GL's numbered fixed-function slots of a kind (lights, clip planes) with the object
// that occupies it. Unit is the derived class, which gives get_n_units() and the name of its
// get_unit for errors. The units live in a process-wide table that only grows, so references
// to them stay valid.
template <typename Unit, typename Occupant>
class NumberedUnit {
public:
    // std::out_of_range named by Unit::unit_range_error for n at or beyond Unit::get_n_units().
    static Unit &get_unit(unsigned n)
    {
        if (n >= Unit::get_n_units())
            throw std::out_of_range(Unit::unit_range_error);
        std::deque<Unit> &units = table();
        while (units.size() <= n)
            units.emplace_back(static_cast<unsigned>(units.size()));
        return units[n];
    }

    // The first unit from number `from` on that holds the occupant, or null.
    static Unit *find_unit(const Occupant *occupant, unsigned from = 0)
    {
        std::deque<Unit> &units = table();
        for (unsigned n = from; n < units.size(); ++n)
            if (units[n].occupant_ == occupant)
                return &units[n];
        return nullptr;
    }

    explicit NumberedUnit(unsigned index)
        : index_(index)
    {}

    unsigned get_index() const { return index_; }

protected:
    const Occupant *get_occupant() const { return occupant_; }

    // True when the unit held another occupant (or none) before.
    bool set_occupant(const Occupant *occupant)
    {
        if (occupant == occupant_)
            return false;
        occupant_ = occupant;
        return true;
    }

private:
    static std::deque<Unit> &table()
    {
        static std::deque<Unit> units;
        return units;
    }

    unsigned index_;
    const Occupant *occupant_ = nullptr;
};

} // namespace Qor::GL

#endif
