#!/usr/bin/env python3
"""Writes data/TWINX.MSG: 33 records of 139 bytes (137 characters and CR LF).

Record layout: three text lines of 34 characters, three button labels of 6,
one unused byte, the button count, the default button, the help topic key
(14 characters, "None" for no help) and the line end.  "@" in a line is the
placeholder that the program fills in."""
import pathlib

MESSAGES = [
    # lines, buttons, default button, help topic
    (["Save the current search", "parameters before opening", "another table?"], ["Yes", "No", "Cancel"], 2, "None"),
    (["Record@ cannot be changed: it is", "locked by another program or", "does not start a record."], ["OK", "Help"], 1, "LockHelp:"),
    (["File @", "does not exist.", ""], ["OK"], 1, "None"),
    (["That record lies beyond the", "last record of the table.", ""], ["OK"], 1, "None"),
    (["The name typed is not a valid", "file name.", ""], ["OK"], 1, "None"),
    (["Build the index on the Soundex", "code of the field, so that names", "that sound alike sort together?"], ["No", "Yes"], 1, "None"),
    (["Keep only letters and digits in", "the index keys, leaving out blanks", "and punctuation?"], ["Yes", "No"], 2, "None"),
    (["Recall (undelete) every deleted", "record of this table?", ""], ["Yes", "No"], 2, "None"),
    (["The parameter file ended before", "all ten lines were read.", "No table is open."], ["OK"], 1, "None"),
    (["File @", "cannot be created or written.", "Check the name, disk and access."], ["OK"], 1, "None"),
    (["Stop building the index?", "", ""], ["Yes", "No"], 2, "None"),
    (["There is no record in that", "direction.", ""], ["OK"], 1, "None"),
    (["That printer cannot be opened.", "The report destination stays", "as it was."], ["OK"], 1, "None"),
    (["Search complete: no further", "duplicates were found.", ""], ["OK"], 1, "None"),
    (["The end of the table has been", "reached.", ""], ["OK"], 1, "None"),
    (["Both windows show the same", "record: there is nothing to swap.", ""], ["OK"], 1, "None"),
    (["The report cannot be written, so", "the search stopped after@", "deletions, each in the report."], ["OK"], 1, "None"),
    (["Index unusable: @", "Index and Sort Field are now", "Not defined."], ["OK", "Help"], 1, "OkIndex:"),
    (["The file exists but cannot be", "opened for reading and writing:", "it may be read-only or in use."], ["OK"], 1, "None"),
    (["File @", "is not a dBASE table.", ""], ["OK"], 1, "None"),
    (["No table is open. Open one with", "File, Use first.", ""], ["OK", "Help"], 1, "FileHelp:"),
    (["The table has no records.", "", ""], ["OK"], 1, "None"),
    (["The Sort Field is not defined.", "Set it with File, Params first.", ""], ["OK", "Help"], 1, "HelpParms:"),
    (["An exclude field needs a table", "with more than one field.", ""], ["OK"], 1, "None"),
    (["This table has no memo fields.", "", ""], ["OK"], 1, "None"),
    (["Not enough free disk space.", "Bytes needed:@", "Bytes free..:@"], ["OK", "Help"], 1, "BuildHelp:"),
    (["No file matches the name", "@", ""], ["OK"], 1, "None"),
    (["Leave without saving the", "colour changes?", ""], ["Yes", "No"], 2, "None"),
    (["An unexpected error occurred.", "Save the search parameters", "before the program ends?"], ["Save", "End"], 1, "None"),
    (["The index file already exists.", "Overwrite it?", ""], ["Yes", "No"], 2, "None"),
    (["The memo file cannot be found", "or cannot be opened.", ""], ["OK"], 1, "None"),
    (["The format file holds no layout", "that can be used. Format is", "Not defined again."], ["OK", "Help"], 1, "FmtHelp:"),
    (["Field @ is not in the table:", "@ is Not defined.", ""], ["OK"], 1, "None"),
]


def record(lines, buttons, default, topic):
    for text in lines:
        assert len(text) <= 34, text
    for label in buttons:
        assert len(label) <= 6, label
    assert len(topic) <= 14
    out = "".join(text.ljust(34) for text in lines)
    out += "".join(label.ljust(6) for label in (buttons + ["", "", ""])[:3])
    out += " " + str(len(buttons)) + str(default) + topic.ljust(14)
    assert len(out) == 137
    return out + "\r\n"


def main():
    assert len(MESSAGES) == 33
    data = "".join(record(*m) for m in MESSAGES)
    target = pathlib.Path(__file__).resolve().parent.parent / "data" / "TWINX.MSG"
    target.write_bytes(data.encode("cp437"))


if __name__ == "__main__":
    main()
