/*
 * Reads pointer scripts from text and plays them back as per-frame input. The parser stops at the
 * first bad line by throwing, and accepts only frame numbers that never decrease. The player
 * relies on that order: it moves one index forward through the events and folds all that are due
 * into a single InputState. Pointer position and held state carry over between calls, while the
 * one-frame flags start false each time, so frames must be asked for in rising order.
 */
#include "engine/input.h"

#include "engine/printable.h"

#include <algorithm>
#include <sstream>

namespace mv {

std::vector<ScriptEvent> parsePointerScript(const std::string& text, const std::string& name) {
    std::vector<ScriptEvent> out;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // Cutting at the hash also allows a comment after an event, as in "10 down 5 5 # press".
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream ls(line);
        std::string frameTok, kindTok;
        if (!(ls >> frameTok)) continue; // blank or comment
        // Tokens are quoted as printable text: a binary file must not drive the terminal.
        auto fail = [&](const std::string& why) {
            throw ScriptError(printable(name) + ":" + std::to_string(lineNo) + ": " + why);
        };
        ScriptEvent ev;
        size_t used = 0;
        try {
            // stol accepts a number with trailing text, so the count of characters used is checked
            // below: "12x" uses 2 of 3 and is refused.
            ev.frame = std::stol(frameTok, &used);
        } catch (const std::exception&) {
            // No digits or a number out of range: zero can't equal the length of a token that was
            // read, so the check below fails.
            used = 0;
        }
        if (used != frameTok.size() || ev.frame < 0)
            fail("expected a frame number, got '" + printable(frameTok) + "'");
        if (!(ls >> kindTok))
            fail("expected down, move, up, back, tab, enter or space after the frame number");
        if (kindTok == "down")
            ev.kind = ScriptEvent::Kind::Down;
        else if (kindTok == "move")
            ev.kind = ScriptEvent::Kind::Move;
        else if (kindTok == "up")
            ev.kind = ScriptEvent::Kind::Up;
        else if (kindTok == "back")
            ev.kind = ScriptEvent::Kind::Back;
        else if (kindTok == "tab")
            ev.kind = ScriptEvent::Kind::Tab;
        else if (kindTok == "enter")
            ev.kind = ScriptEvent::Kind::Enter;
        else if (kindTok == "space")
            ev.kind = ScriptEvent::Kind::Space;
        else
            fail("unknown event '" + printable(kindTok) +
                 "' (down, move, up, back, tab, enter or space)");
        const bool pointerEvent = ev.kind == ScriptEvent::Kind::Down ||
                                  ev.kind == ScriptEvent::Kind::Move ||
                                  ev.kind == ScriptEvent::Kind::Up;
        if (pointerEvent) {
            if (!(ls >> ev.x >> ev.y))
                fail("expected x and y in pixels after '" + printable(kindTok) + "'");
        }
        std::string extra;
        // This also refuses coordinates after a key event, such as "5 tab 10 20".
        if (ls >> extra) fail("unexpected '" + printable(extra) + "' at the end of the line");
        // Equal numbers are allowed, so several events can share a frame.
        if (!out.empty() && ev.frame < out.back().frame) fail("frame numbers must not go back");
        out.push_back(ev);
    }
    return out;
}

ScriptedPointer::ScriptedPointer(std::vector<ScriptEvent> events) : events_(std::move(events)) {}

InputState ScriptedPointer::frameInput(long frame) {
    InputState in;
    // Events of skipped frames are caught up here, and one written for frame 0 arrives with the
    // first frame asked for.
    while (next_ < events_.size() && events_[next_].frame <= frame) {
        const ScriptEvent& ev = events_[next_++];
        switch (ev.kind) {
        case ScriptEvent::Kind::Down:
            // A second down without an up between moves the pointer but is no new press.
            if (!held_) in.pressed = true;
            held_ = true;
            pos_ = {ev.x, ev.y};
            break;
        case ScriptEvent::Kind::Move:
            pos_ = {ev.x, ev.y};
            break;
        case ScriptEvent::Kind::Up:
            // A down and up due in the same call set both pressed and released, with held false at
            // the end. An up with nothing held releases nothing.
            if (held_ || in.pressed) in.released = true;
            held_ = false;
            pos_ = {ev.x, ev.y};
            break;
        case ScriptEvent::Kind::Back:
            in.backReleased = true;
            break;
        case ScriptEvent::Kind::Tab:
            in.tabPressed = true;
            break;
        case ScriptEvent::Kind::Enter:
            in.enterPressed = true;
            break;
        case ScriptEvent::Kind::Space:
            in.spacePressed = true;
            break;
        }
    }
    // Taken after the loop, so only the last position shows: a down at 10,10 and a move to 50,10
    // in one frame read as a press at 50,10.
    in.pointer = pos_;
    in.held = held_;
    return in;
}

} // namespace mv
