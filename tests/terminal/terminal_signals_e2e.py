#!/usr/bin/python3
"""End-to-end runs of landform in a real terminal, tmux on a private server:
signals at every stage of a run (Ctrl-C, the ending signals, every other
fatal one), the pane closed under it, and Ctrl-Z and Ctrl-\\ under a shell
with job control: each leaves the terminal as it was.

A case is a function case_NAME(program, tmux) below, its pane of its own
(tests/e2e/README.md); CMake makes a test of each."""

import os
import signal
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# pylint: disable=wrong-import-position
from e2e import processes  # noqa: E402
from e2e.checks import check, wait_for  # noqa: E402
from e2e.driver import cases_in, main  # noqa: E402
from e2e.pane import coloured_screen, picture_extent  # noqa: E402
from e2e.tmux import in_pane  # noqa: E402
from pane_run import (STATUS_TEXT, check_restored, notice_lines, reach, shell,  # noqa: E402
                      wait_for_finished_picture)



def case_ctrl_c(program, tmux):
    tmux.start(f"{program} --terminal")
    wait_for(lambda: "Generating altitudes" in tmux.screen(), 20, "the picture to grow")
    tmux.keys("C-c")
    check(tmux.exit_status(10) == 255, "Ctrl-C did not end the run with 255")
    text = tmux.screen(history=True)
    check("^C" in text, f"no ^C on the screen: {notice_lines(text)}")
    check(tmux.value("alternate_on") == "0", "the alternate screen is still on")


def run_watched(tmux, program, options, directory):
    """Runs the program from a shell in the pane, which then reports its exit
    status as rc=N and the terminal's settings with stty -a. The PID."""
    pid_file = os.path.join(directory, "pid")
    shell(tmux)
    tmux.type(f"ulimit -c 0; sh -c 'echo $$ > {pid_file}; exec {program} {options}'; "
              'echo "rc=$?"; stty -a')
    tmux.keys("Enter")

    def written():
        try:
            with open(pid_file) as f:
                return int(f.read())
        except (FileNotFoundError, ValueError):
            return None
    pid = wait_for(written, 10, "the program to start")
    tmux.watch(pid, program)
    return pid


# Where in a run a signal comes: the options, and what shows the run is there.
# Paced, generation takes about 2.7 s and shading 2.6 s.
SIGNAL_STAGES = {
    "generation": ("--terminal",
                   lambda tmux, pid: wait_for(lambda: "Generating altitudes" in tmux.screen(),
                                              20, "the picture to grow")),
    "shading": ("--terminal",
                lambda tmux, pid: wait_for(lambda: STATUS_TEXT in tmux.screen(), 30,
                                           "the shading")),
    "final_wait": ("--fast --terminal",
                   lambda tmux, pid: (wait_for_finished_picture(tmux, 30),
                                      processes.wait_until_waiting(pid, 10))),
}
# Each signal and the shell's status after it: SIGINT is Ctrl-Break (^C,
# 255); the others end the run with their default action.
SIGNALS = ((signal.SIGINT, 255), (signal.SIGTERM, 128 + signal.SIGTERM),
           (signal.SIGHUP, 128 + signal.SIGHUP), (signal.SIGQUIT, 128 + signal.SIGQUIT))


# The other signals whose default action ends the process (not SIGKILL and
# SIGSTOP, which cannot be caught): each ends the run by itself, the terminal
# restored first. These are not only what a user sends: a library short of
# memory crashes with SIGSEGV or stops itself with SIGTRAP or SIGABRT.
FATAL_SIGNALS = tuple((number, 128 + number) for number in (
    signal.SIGPIPE, signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGSEGV,
    signal.SIGBUS, signal.SIGFPE, signal.SIGILL, signal.SIGTRAP, signal.SIGABRT,
    signal.SIGXCPU, signal.SIGXFSZ, signal.SIGVTALRM, signal.SIGPROF, signal.SIGSYS,
    signal.SIGSTKFLT, signal.SIGIO, signal.SIGPWR, signal.SIGRTMIN, signal.SIGRTMAX))


def signals_during(program, tmux, stage, signals=SIGNALS):
    """Each signal at one stage of a run leaves the terminal restored."""
    options, reach = SIGNAL_STAGES[stage]
    for number, status in signals:
        what = f"{signal.Signals(number).name} during {stage}"
        if number in (signal.SIGRTMIN, signal.SIGRTMAX):
            what = f"signal {number} during {stage}"
        with tempfile.TemporaryDirectory() as directory:
            pid = run_watched(tmux, program, options, directory)
            reach(tmux, pid)
            os.kill(pid, number)
            code = tmux.shell_line("rc", 10, f"the shell after {what}")
            check(code == str(status), f"{what}: exit code {code}, expected {status}")
            # Between the command and rc=, only ^C after SIGINT, or the
            # shell's word for the signal that ended the run.
            lines = [line.rstrip() for line in
                     tmux.screen(joined=True).split("\nrc=")[0].split("\n")]
            commands = [i for i, line in enumerate(lines) if line.endswith("stty -a")]
            check(commands, f"{what}: the shell's command is gone from the screen "
                            "(still on the picture's screen?)")
            shown = lines[commands[-1] + 1:]
            allowed = ([["^C"]] if number == signal.SIGINT else
                       [[], [signal.strsignal(number)]])
            check(shown in allowed, f"{what}: the run left {shown} on the terminal")
            check_restored(tmux, what)


def case_signals_generation(program, tmux):
    signals_during(program, tmux, "generation")


def case_signals_shading(program, tmux):
    signals_during(program, tmux, "shading")


def case_signals_final_wait(program, tmux):
    signals_during(program, tmux, "final_wait")


def case_fatal_signals_drawing(program, tmux):
    signals_during(program, tmux, "generation", FATAL_SIGNALS)


def case_fatal_signals_waiting(program, tmux):
    signals_during(program, tmux, "final_wait", FATAL_SIGNALS)


def case_pane_killed(program, tmux):
    # The pane closed under the program (its pty gone, SIGHUP): it ends, even
    # when it was started with SIGHUP ignored. A second window keeps the
    # server up to reap it.
    tmux.keep_server()
    runs = (("generation", "--terminal"), ("final wait", "--fast --terminal"))
    for stage, options in runs:
        for before in ("", "trap '' HUP; "):
            what = f"pane killed during {stage}{' with SIGHUP ignored' if before else ''}"
            tmux.target = tmux.new_window(f"{before}exec {program} {options}")
            pid = int(tmux.value("pane_pid"))
            tmux.watch(pid, program)
            reach(tmux, pid, stage)
            check(processes.runs(pid, program), f"{what}: the program is not running")
            tmux.run("kill-pane", "-t", tmux.target)
            killed = time.monotonic()
            wait_for(lambda: not processes.runs(pid, program), 3, f"the program's end, {what}")
            print(f"{what}: ended {1000 * (time.monotonic() - killed):.0f} ms after the kill")


def job_shell(tmux):
    tmux.start("env PS1='$ ' bash --norc --noprofile -i")
    wait_for(lambda: tmux.screen().startswith("$"), 10, "the shell's prompt")


def job_status(tmux, what):
    """The exit status the job shell reports for the job that ended or
    stopped last; stty -a after it, for check_restored."""
    tmux.type('echo "status=$?"; stty -a')
    tmux.keys("Enter")
    return tmux.shell_line("status", 10, what)


def case_ctrl_z_and_ctrl_backslash(program, tmux):
    # Ctrl-Z suspends with the terminal given back (the shell sees a stopped
    # job, 148); fg redraws the picture and the run goes on; Ctrl-\ quits
    # with the terminal given back.
    job_shell(tmux)
    tmux.type(f"{program} --terminal")
    tmux.keys("Enter")
    wait_for(lambda: tmux.value("alternate_on") == "1", 10, "the picture screen")
    tmux.keys("C-z")
    wait_for(lambda: "Stopped" in tmux.screen(), 10, "the job to stop")
    check(job_status(tmux, "the stopped job's status") == "148",
          "Ctrl-Z did not stop the job as SIGTSTP does")
    check_restored(tmux, "Ctrl-Z")
    tmux.type("clear; fg")
    tmux.keys("Enter")
    wait_for(lambda: tmux.value("alternate_on") == "1", 10, "the picture back after fg")
    wait_for(lambda: picture_extent(coloured_screen(tmux)), 10, "the picture redrawn")
    tmux.keys("x")
    wait_for(lambda: "Landform" in tmux.screen(), 10, "the notice")
    tmux.type("clear; ulimit -c 0; " + program + " --terminal")
    tmux.keys("Enter")
    wait_for(lambda: tmux.value("alternate_on") == "1", 10, "the picture screen")
    tmux.keys("C-\\")
    # Typed once the run has quit: keys typed before the terminal's last
    # answer has come go with it.
    wait_for(lambda: "Quit" in tmux.screen(), 10, "the shell to see the run quit")
    check(job_status(tmux, "the status after Ctrl-\\") == str(128 + signal.SIGQUIT),
          "Ctrl-\\ did not quit")
    check_restored(tmux, "Ctrl-\\")


if __name__ == "__main__":
    sys.exit(main(cases_in(globals()), in_pane))
