"""The board's pictures in a real browser (Debian's chromium through chromium-driver):
a post's page shows the distribution of totals as an inline SVG, sized and labelled,
whose drawn bars are as tall as their counts say and whose mark stands at the post's
total. Exits 77 (skipped) when the browser or its driver is missing."""
import os
import re
import shutil
import struct
import sys
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from board_server import Folder, Server, fresh_database  # noqa: E402
from data_test import post_all, run  # noqa: E402

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    print("SKIP: python3-selenium is not installed")
    sys.exit(77)

CHROMIUM = shutil.which("chromium")
DRIVER = shutil.which("chromedriver")


def png_pixels(data):
    """(width, height, rows of (r, g, b)) of an 8-bit RGB or RGBA PNG, as a browser's screenshot is."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, color = struct.unpack(">IIBB", chunk[:10])
            assert depth == 8 and color in (2, 6) and chunk[12] == 0, "unexpected PNG form"
            step = 3 if color == 2 else 4
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + length
    raw, rows, prev = zlib.decompress(idat), [], bytearray(width * step)
    stride = width * step
    for y in range(height):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - step] if i >= step else 0
            b, c = prev[i], prev[i - step] if i >= step else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * step:x * step + 3]) for x in range(width)])
        prev = line
    return width, height, rows


@unittest.skipUnless(CHROMIUM and DRIVER, "chromium and chromium-driver are needed")
class Histogram(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder_cm = Folder()
        cls.folder = cls.folder_cm.__enter__()
        cls.server = Server(fresh_database(cls.folder), "--posts-per-minute", "0", "--reads-per-minute", "0")
        # A peak at 60 s, fewer either side: bars of known proportions.
        totals = [60] * 24 + [55] * 12 + [70] * 6 + [80] * 3 + [90]
        cls.ids = post_all(cls.server, [run(t) for t in totals])
        cls.totals = dict(zip(cls.ids, totals))
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for flag in ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--window-size=1000,1400",
                     "--force-device-scale-factor=1", "--disable-background-networking", "--disable-sync",
                     "--user-data-dir=" + os.path.join(cls.folder, "profile")]:
            options.add_argument(flag)
        cls.driver = webdriver.Chrome(service=Service(DRIVER), options=options)
        cls.driver.set_page_load_timeout(60)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.stop()
        cls.folder_cm.__exit__(None, None, None)

    def open_histogram(self, post):
        self.driver.get("http://127.0.0.1:%d/posts/%d" % (self.server.port, post))
        return WebDriverWait(self.driver, 30).until(lambda d: d.find_element(By.CSS_SELECTOR, "svg.histogram"))

    def test_the_bars_follow_the_counts_and_the_mark_stands_at_the_post(self):
        for post in (self.ids[0], self.ids[-1]):  # at the peak (60 s), and the slowest (90 s)
            with self.subTest(total=self.totals[post]):
                svg = self.open_histogram(post)
                border = (svg.size["width"] - 600) // 2  # the style sheet's frame around it
                self.assertEqual((svg.size["width"], svg.size["height"]), (600 + 2 * border, 150 + 2 * border))
                self.assertLessEqual(border, 2)
                self.assertIn("合計の分布（46 件", svg.get_attribute("aria-label"))
                bars = svg.find_elements(By.CSS_SELECTOR, "rect.bin")
                counts = [int(b.get_attribute("data-posts")) for b in bars]
                self.assertEqual(sum(counts), len(self.ids))
                self.assertEqual(sorted(c for c in counts if c), [1, 3, 6, 12, 24])
                mark = svg.find_element(By.CSS_SELECTOR, "text.mark").text
                self.assertIn("%d 秒" % self.totals[post], mark)

                width, height, pixels = png_pixels(svg.screenshot_as_png)
                blue = lambda p: p[2] > 150 and p[0] < 110
                red = lambda p: p[0] > 170 and p[1] < 60 and p[2] < 60
                drawn = []
                for bar, count in zip(bars, counts):
                    # The tallest blue column across the bar (the mark may cross part of it).
                    left = border + int(float(bar.get_attribute("x")))
                    columns = range(left + 2, left + int(float(bar.get_attribute("width"))) - 2)
                    drawn.append(max(sum(1 for y in range(height) if blue(pixels[y][x])) for x in columns))
                tallest = max(drawn)
                self.assertGreater(tallest, 90)
                for count, px in zip(counts, drawn):
                    self.assertAlmostEqual(px, tallest * count / max(counts), delta=2)
                # The mark's column is red, over the bar that holds the post's total.
                red_columns = [x for x in range(width) if sum(1 for y in range(20, 120) if red(pixels[y][x])) > 50]
                self.assertTrue(red_columns)
                under = [b for b in bars if float(b.get_attribute("x")) - 2 <= red_columns[0] - border <=
                         float(b.get_attribute("x")) + float(b.get_attribute("width")) + 2]
                self.assertTrue(under)
                low, high = map(float, re.match(r"([\d.]+)〜([\d.]+)", under[0].find_element(
                    By.TAG_NAME, "title").get_attribute("textContent")).groups())
                self.assertTrue(low - 0.5 <= self.totals[post] <= high + 0.5, (low, high))


if __name__ == "__main__":
    unittest.main(verbosity=2)
