"""The board's pictures in a real browser (Debian's chromium through chromium-driver):
a post's page shows the distribution of totals as an inline SVG, sized and labelled,
whose drawn bars are as tall as their counts say and whose mark stands at the post's
total; its figures as bars against the board's medians; /compare's grouped bars.
Each drawn bar is measured in a screenshot. Exits 77 (skipped) when the browser or
its driver is missing."""
import os
import re
import shutil
import struct
import sys
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from board_server import Folder, Server, fresh_database, start_chromium  # noqa: E402
from data_test import post_all, run, run_of  # noqa: E402

try:
    from selenium import webdriver  # noqa: F401 (the browser starts through board_server)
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


def runs_along(pixels, y, x_from, test):
    """The columns of row `y`, from `x_from` on, whose pixel passes `test`."""
    return [x for x in range(x_from, len(pixels[y])) if test(pixels[y][x])]


@unittest.skipUnless(CHROMIUM and DRIVER, "chromium and chromium-driver are needed")
class BrowserCase(unittest.TestCase):
    """A board with `runs` posted, and a headless browser that looks at it."""
    runs = []

    @classmethod
    def setUpClass(cls):
        cls.folder_cm = Folder()
        cls.folder = cls.folder_cm.__enter__()
        cls.server = Server(fresh_database(cls.folder), "--posts-per-minute", "0", "--reads-per-minute", "0")
        cls.ids = post_all(cls.server, cls.runs, clients=1)
        cls.driver = start_chromium(cls.folder, [
            "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--window-size=1000,1400",
            "--force-device-scale-factor=1", "--disable-background-networking", "--disable-sync"])

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.stop()
        cls.folder_cm.__exit__(None, None, None)

    def open(self, path, selector):
        self.driver.get("http://127.0.0.1:%d%s" % (self.server.port, path))
        return WebDriverWait(self.driver, 30).until(lambda d: d.find_element(By.CSS_SELECTOR, selector))


class Histogram(BrowserCase):
    # A peak at 60 s, fewer either side: bars of known proportions.
    totals = [60] * 24 + [55] * 12 + [70] * 6 + [80] * 3 + [90]
    runs = [run(t) for t in totals]

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.totals = dict(zip(cls.ids, cls.totals))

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
                label = svg.find_element(By.CSS_SELECTOR, "text.mark")
                self.assertIn("%d 秒" % self.totals[post], label.text)
                # The whole label is inside the picture, at either edge.
                self.assertGreaterEqual(label.rect["x"], svg.rect["x"])
                self.assertLessEqual(label.rect["x"] + label.rect["width"], svg.rect["x"] + svg.rect["width"])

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


blue = lambda p: p[2] > 150 and p[0] < 110  # noqa: E731
dark = lambda p: max(p) < 80  # noqa: E731
coloured = lambda p: max(p) - min(p) > 60  # noqa: E731

# Five posts: pass times, FPS. Medians: 12, 18, 6, 10, 12 s, total 58 s, FPS 40.
FIVE = [(["10", "20", "5", "8", "12"], "40"), (["12", "16", "6", "10", "14"], "30"),
        (["14", "18", "4", "12", "10"], "50"), (["8", "22", "7", "9", "16"], "20"),
        (["16", "14", "8", "11", "11"], "50")]
MEDIANS = {"pass1": 12, "pass2": 18, "pass3": 6, "pass4": 10, "pass5": 12, "total": 58, "fps": 40}


class Bars(BrowserCase):
    runs = [run_of(p, f, "<b>n%d</b>" % i) for i, (p, f) in enumerate(FIVE)]

    def setUp(self):
        self.driver.set_window_size(1000, 1400)

    def test_a_posts_bars_follow_its_figures_and_the_median_marks_stand_at_the_medians(self):
        svg = self.open("/posts/%d" % self.ids[3], "svg.bars.medians")
        self.assertEqual((svg.size["width"], svg.size["height"]), (480, 324))
        self.assertEqual((svg.get_attribute("width"), svg.get_attribute("height"), svg.get_dom_attribute("viewBox")),
                         ("480", "324", "0 0 480 324"))
        self.assertEqual(svg.get_attribute("role"), "img")
        self.assertIn("中央値（5 件の投稿）", svg.get_attribute("aria-label"))
        title = svg.find_element(By.TAG_NAME, "title").get_attribute("textContent")
        self.assertIn("Pass Ⅰ 8 秒（中央値 12 秒）", title)
        self.assertIn("FPS 20（中央値 40）", title)
        self.assertIn("短いほど速く、FPS は長いほど速い", svg.get_attribute("textContent"))

        self.assertEqual(png_pixels(svg.screenshot_as_png)[:2], (480, 324))
        _, _, pixels = png_pixels(svg.screenshot_as_png)
        drawn = {}  # figure: (bar start, bar length, the median mark's middle) in pixels
        for bar in svg.find_elements(By.CSS_SELECTOR, "rect.bar"):
            y = int(float(bar.get_attribute("y"))) + 8
            filled = runs_along(pixels, y, 0, blue)
            marks = runs_along(pixels, y, 68, dark)
            self.assertTrue(filled and marks, bar.get_attribute("data-figure"))
            drawn[bar.get_attribute("data-figure")] = (filled[0], filled[-1] - filled[0] + 1, sum(marks) / len(marks))
        self.assertEqual(set(drawn), set(MEDIANS))
        figures = dict(zip(["pass1", "pass2", "pass3", "pass4", "pass5"], map(float, FIVE[3][0])),
                       total=62, fps=20)
        # The passes share a scale: the longest of them or their medians spans it.
        per_second = max(drawn["pass2"][1] / 22, (drawn["pass2"][2] - drawn["pass2"][0]) / 22)
        self.assertAlmostEqual(per_second * 22, 400, delta=2)
        for figure, (start, length, mark) in drawn.items():
            with self.subTest(figure=figure):
                self.assertAlmostEqual(start, 70, delta=1)
                if figure.startswith("pass"):
                    self.assertAlmostEqual(length, figures[figure] * per_second, delta=2)
                    self.assertAlmostEqual(mark - start, MEDIANS[figure] * per_second, delta=2)
                else:  # a scale of its own: the longer of the bar and the mark spans it
                    self.assertAlmostEqual(max(length, mark - start), 400, delta=2)
                    self.assertAlmostEqual(mark - start, length * MEDIANS[figure] / figures[figure], delta=2)

        # A narrow window draws the same picture smaller.
        self.driver.set_window_size(400, 1400)
        svg = self.open("/posts/%d" % self.ids[3], "svg.bars.medians")
        self.assertLess(svg.size["width"], 400)
        self.assertAlmostEqual(svg.size["height"], svg.size["width"] * 324 / 480, delta=2)

    def test_compared_posts_bars_follow_their_figures(self):
        posts = self.ids[:4]
        self.driver.set_window_size(1000, 2000)  # the whole picture in view: a screenshot shows no more
        svg = self.open("/compare?" + "&".join("id=%d" % i for i in posts), "svg.bars.compare")
        height = 28 + 7 * (22 + 4 * 18 + 6)
        self.assertEqual((svg.size["width"], svg.size["height"]), (480, height))
        self.assertEqual(svg.get_dom_attribute("viewBox"), "0 0 480 %d" % height)
        self.assertEqual(svg.get_attribute("aria-label"), "投稿 4 件の各項目の棒グラフ")
        self.assertIn("No.%d <b>n0</b>" % posts[0], svg.find_element(By.TAG_NAME, "title").get_attribute("textContent"))

        width, shown, pixels = png_pixels(svg.screenshot_as_png)
        self.assertEqual((width, shown), (480, height))
        groups = {}
        for bar in svg.find_elements(By.CSS_SELECTOR, "rect.bar"):
            y = int(float(bar.get_attribute("y"))) + 7
            filled = runs_along(pixels, y, 70, coloured)
            end = next((a for a, b in zip(filled, filled[1:]) if b != a + 1), filled[-1])  # the bar, not the text
            groups.setdefault(bar.get_attribute("data-figure"), []).append(
                (float(bar.get_attribute("data-value")), end - filled[0] + 1, filled[0]))
        self.assertEqual(len(groups), 7)
        for figure, bars in groups.items():
            with self.subTest(figure=figure):
                self.assertEqual(len(bars), 4)
                longest = max(value for value, _, _ in bars)
                for value, length, start in bars:
                    self.assertAlmostEqual(start, 70, delta=1)
                    self.assertAlmostEqual(length, value / longest * 330, delta=2)
        self.assertEqual([v for v, _, _ in groups["fps"]], [40, 30, 50, 20])


if __name__ == "__main__":
    unittest.main(verbosity=2)
