#!/usr/bin/env python3
"""Builds the operator's manual: one Markdown file to one HTML page.

    build-manual.py MANUAL.md OUTPUT.html VERSION

"@VERSION@" in the text becomes VERSION. The page links its pictures by their relative paths
(images/...), so they are copied beside it by the build. The output depends only on the input:
no date, no generator stamp.
"""
import html
import pathlib
import sys

try:
    import markdown
except ImportError:
    sys.exit("build-manual.py: python3-markdown is needed (scripts/setup.sh installs it)")

PAGE = """<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{title}</title>
<style>
body {{ font-family: sans-serif; line-height: 1.5; max-width: 52em; margin: 2em auto;
        padding: 0 1em; color: #202020; }}
h1, h2, h3 {{ line-height: 1.2; }}
h2 {{ border-bottom: 1px solid #c0c0c0; padding-bottom: 0.2em; margin-top: 2em; }}
code, pre {{ font-family: monospace; background: #f2f2f2; }}
pre {{ padding: 0.6em; overflow-x: auto; }}
table {{ border-collapse: collapse; }}
th, td {{ border: 1px solid #c0c0c0; padding: 0.2em 0.5em; text-align: left; }}
img {{ max-width: 100%; border: 1px solid #d0d0d0; }}
.toc {{ background: #f7f7f7; padding: 0.5em 1em; }}
</style>
</head>
<body>
{body}
</body>
</html>
"""


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    source, output, version = sys.argv[1:]
    text = pathlib.Path(source).read_text(encoding="utf-8").replace("@VERSION@", version)
    md = markdown.Markdown(extensions=["tables", "toc", "fenced_code", "attr_list"],
                           output_format="html")
    body = md.convert(text)
    title = next((line[2:].strip() for line in text.splitlines() if line.startswith("# ")),
                 "Manual")
    pathlib.Path(output).write_text(PAGE.format(title=html.escape(title), body=body),
                                    encoding="utf-8")


if __name__ == "__main__":
    main()
