"""The program's own times at a scale, for the cases that would otherwise
wait them out: LANDFORM_TIME_SCALE multiplies the pace the picture grows at
and the limits the program gives a terminal or a display before it gives up
(the stall limit, the answers' deadlines, the end's). A case that runs the
program at SCALE checks against its limits at that scale, with the slack it
would give them anyway for its own steps: the slack does not shrink. Cases
that watch a stage of the picture go by, or whose terminal answers as over
a long link, keep the real times, where a busy machine could outlast a
shorter stage or deadline."""

VARIABLE = "LANDFORM_TIME_SCALE"
SCALE = 0.25


def environment(env, scale=SCALE):
    """env with the program's clock at scale."""
    return {**env, VARIABLE: repr(scale)} if scale != 1 else dict(env)


def scaled(seconds, scale=SCALE):
    """One of the program's own times, in seconds, at scale."""
    return seconds * scale
