"""What a tmux pane shows, read from a capture with its colours
(capture-pane -e): each cell's character and colours, the picture's extent
on the screen, and what it looks like however it was sent."""

import re

from .tmux import ESCAPE

HALF_BLOCK, UPPER_HALF_BLOCK, FULL_BLOCK = "\u2584", "\u2580", "\u2588"
SGR = re.compile(r"\x1b\[([0-9;:]*)m")
SGR_BYTES = re.compile(rb"\x1b\[([0-9;:]*)m")
TRUE_COLOUR = re.compile(r"\x1b\[[0-9;]*(38;2;\d+;\d+;\d+)[0-9;]*m")


def colours_after(fields, colours):
    """The (foreground, background) after one SGR sequence's fields."""
    foreground, background = colours
    i = 0
    while i < len(fields):
        field = fields[i]
        if field in ("0", ""):
            foreground = background = None
        elif field == "39":
            foreground = None
        elif field == "49":
            background = None
        elif field in ("38", "48") and i + 1 < len(fields):
            size = 4 if fields[i + 1] == "2" else 2
            value = ";".join(fields[i:i + size + 1])
            if field == "38":
                foreground = value
            else:
                background = value
            i += size
        elif (len(field) == 2 and field[0] in "34") or (len(field) == 3 and field[:2] in "910"):
            if field[0] in "39":
                foreground = field
            else:
                background = field
        i += 1
    return foreground, background


def cells_of(coloured):
    """For each line of a capture with escapes, every cell as (column,
    character, foreground, background). tmux carries colours over from one
    line to the next."""
    rows, colours = [], (None, None)
    for line in coloured.split("\n"):
        cells, column, at = [], 0, 0
        while at < len(line):
            match = SGR.match(line, at)
            if match:
                colours = colours_after(match.group(1).split(";"), colours)
                at = match.end()
                continue
            match = ESCAPE.match(line, at)
            if match:
                at = match.end()
                continue
            cells.append((column, line[at]) + colours)
            column += 1
            at += 1
        rows.append(cells)
    return rows


def coloured_rows(coloured):
    """For each line of a capture with escapes, its cells that have a
    background colour of their own: (column, character, background)."""
    return [[(column, character, background)
             for column, character, _, background in cells if background is not None]
            for cells in cells_of(coloured)]


def colour_value(colour):
    """A colour as cells_of gives it, the same whether it was a foreground or
    a background: "2;R;G;B", "5;N" or the number of one of 16 colours."""
    if colour is None:
        return None
    if colour.startswith(("38;", "48;")):
        return colour[3:]
    number = int(colour)
    return number % 10 + (8 if number >= 90 else 0)


def looks(coloured):
    """What a capture shows: each cell's character and background, and its
    foreground where the character has ink (a blank's does not show). An
    upper half block is the lower one with its colours swapped, and a full
    block a blank in its colour: the program sends whichever keeps more of
    the colours in force."""
    def seen(character, foreground, background):
        foreground, background = colour_value(foreground), colour_value(background)
        if character == UPPER_HALF_BLOCK:
            return HALF_BLOCK, foreground, background
        if character == FULL_BLOCK:
            return " ", foreground, None
        return character, background, foreground if character != " " else None
    return [[seen(character, foreground, background)
             for _, character, foreground, background in cells]
            for cells in cells_of(coloured)]


def picture_extent(coloured):
    """Rows and columns of the picture's cells (those with a background
    colour) on a capture with escapes: (row, first column, last column)."""
    return [(number, cells[0][0], cells[-1][0])
            for number, cells in enumerate(coloured_rows(coloured)) if cells]


def coloured_screen(tmux):
    """The pane with its colours, trailing cells kept (a blank on a colour of
    its own is part of the picture)."""
    return tmux.run("capture-pane", "-p", "-e", "-N", "-t", tmux.target)


def sgr_fields(coloured):
    """Every SGR parameter a capture with escapes holds."""
    fields = set()
    for match in SGR.finditer(coloured):
        fields.update(match.group(1).split(";"))
    return fields


def colour_kinds(data):
    """The kinds of colour the SGR sequences in data (bytes: what a terminal
    was sent, or a capture encoded) set: "8" for the 8 or 16 ANSI colours,
    "256" and "24-bit" for the extended forms."""
    kinds = set()
    for codes in SGR_BYTES.findall(data):
        fields = [int(field or 0) for field in re.split(rb"[;:]", codes)]
        i = 0
        while i < len(fields):
            field = fields[i]
            if field in (38, 48) and i + 1 < len(fields):
                extended = fields[i + 1]
                kinds.add("24-bit" if extended == 2 else "256")
                i += 5 if extended == 2 else 3
                continue
            if 30 <= field <= 37 or 40 <= field <= 47 or 90 <= field <= 97 or \
                    100 <= field <= 107:
                kinds.add("8")
            i += 1
    return kinds
