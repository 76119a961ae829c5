"""The environment a case or a benchmark gives what it starts: this
process's own, less what would send the program somewhere the case did not
mean (a display of the machine's, the terminal the tests were started from
and what encloses it, a shell's start-up file), with the case's own
settings on top."""

import os

# The displays a program would open by itself.
DISPLAYS = ("DISPLAY", "WAYLAND_DISPLAY")
# What a program inherits from a terminal multiplexer it runs under (tmux,
# GNU screen) and from the terminal outside, whose colours it would claim.
ENCLOSING_TERMINAL = ("TMUX", "TMUX_PANE", "STY", "COLORTERM")
# Start-up files a shell reads of its own accord.
SHELL_START_UP = ("ENV", "BASH_ENV")


def scrubbed(dropped, base=None, **settings):
    """base (this process's environment unless given) without the variables
    named in dropped (a name ending in "*" drops every one it begins), with
    settings on top."""
    names = {name for name in dropped if not name.endswith("*")}
    prefixes = tuple(name[:-1] for name in dropped if name.endswith("*"))
    env = {key: value for key, value in (os.environ if base is None else base).items()
           if key not in names and not (prefixes and key.startswith(prefixes))}
    env.update(settings)
    return env


def without_display(*also, **settings):
    """This environment with no display to open, and nothing else in also."""
    return scrubbed(DISPLAYS + also, **settings)
