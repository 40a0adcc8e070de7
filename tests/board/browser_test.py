"""The board in a real browser (Debian's chromium through chromium-driver):
a report as the program writes it pasted into the form, posted and found
ranked; a script in the name shown as text; a paste that is no report answered
with the message; a comment's lines kept and the computer's name hidden. Exits 77 (skipped) when the browser or its driver is missing.
Every step waits for the page it acts on: a slow server (a sanitizer build, a
busy machine) must not turn a look-up on the previous page into a failure."""
import os
import re
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from board_server import FIXTURES, Folder, Server, fresh_database, report_blocks, start_chromium  # noqa: E402

try:
    from selenium import webdriver  # noqa: F401 (the browser starts through board_server)
    from selenium.common.exceptions import StaleElementReferenceException, WebDriverException
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support import expected_conditions as EC
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    print("SKIP: python3-selenium is not installed")
    sys.exit(77)

CHROMIUM = shutil.which("chromium")
DRIVER = shutil.which("chromedriver")
# A page of a server under the sanitizers on a busy machine can take long.
WAIT_SECONDS = 120


def gone(element):
    """A wait condition: the page that held `element` was replaced. The driver
    says so as a stale element, or, asked while the new document is coming in,
    as a node that "does not belong to the document"."""
    def condition(_):
        try:
            element.is_enabled()
            return False
        except StaleElementReferenceException:
            return True
        except WebDriverException as e:
            if "does not belong to the document" in (e.msg or ""):
                return True
            raise
    return condition


def written_report():
    """A run's text report as the report stage writes it (CP932, CR LF), read as `--run` prints it."""
    with open(os.path.join(FIXTURES, "reports", "one_run.txt"), "rb") as f:
        return f.read().decode("cp932").replace("\r\n", "\n")


class Browser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder_cm = Folder()
        cls.folder = cls.folder_cm.__enter__()
        cls.server = Server(fresh_database(cls.folder), "--posts-per-minute", "0")
        for block in report_blocks():  # others to be ranked among: 48, 60 and 75 seconds
            assert cls.server.post_json({"report": block, "name": "fixture"})[0] == 201
        cls.report = written_report()
        cls.driver = start_chromium(cls.folder, [
            "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync"])
        cls.base = "http://127.0.0.1:%d" % cls.server.port

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.stop()
        cls.folder_cm.__exit__(None, None, None)

    def wait_for(self, condition, what):
        return WebDriverWait(self.driver, WAIT_SECONDS).until(condition, "waiting for " + what)

    def fill_form(self, name, report, answer):
        """Posts the form and waits for the answer's page: an element only that page has."""
        d = self.driver
        d.get(self.base + "/")
        d.find_element(By.LINK_TEXT, "計測結果を発表する").click()
        self.wait_for(EC.presence_of_element_located((By.CSS_SELECTOR, "form.new")), "the post form")
        d.find_element(By.NAME, "name").send_keys(name)
        d.find_element(By.NAME, "report").send_keys(report)
        form = d.find_element(By.CSS_SELECTOR, "form.new")
        form.find_element(By.CSS_SELECTOR, "button[type=submit]").click()
        # The form page goes away first, so an answer that shows a form again is not taken for it.
        self.wait_for(gone(form), "the form page to go")
        self.wait_for(EC.presence_of_element_located((By.CSS_SELECTOR, answer)), answer)

    def test_a_post_leads_to_its_processor_and_its_peers(self):
        d = self.driver
        self.fill_form("同じCPU", self.report, "p.standing")
        standing = d.find_element(By.CSS_SELECTOR, "p.standing")
        self.assertRegex(standing.text, r"^全 \d+ 件中 \d+ 位、上位 \d+ %。この CPU の投稿 \d+ 件中 \d+ 位、上位 \d+ %。")
        standing.find_element(By.PARTIAL_LINK_TEXT, "GenuineIntel(6/5/2)").click()
        self.wait_for(EC.title_contains("GenuineIntel(6/5/2)"), "the processor's page")
        self.assertIsNotNone(d.find_element(By.CSS_SELECTOR, "svg.histogram"))
        names = [r.find_elements(By.TAG_NAME, "td")[11].text
                 for r in d.find_elements(By.CSS_SELECTOR, "table.ranking tbody tr")]
        self.assertIn("同じCPU", names)

        d.find_element(By.LINK_TEXT, "CPU 別の中央値").click()
        self.wait_for(EC.presence_of_element_located((By.CSS_SELECTOR, "table.processors")), "the processors page")
        d.find_element(By.LINK_TEXT, "合計の中央値 (秒)").click()
        self.wait_for(EC.presence_of_element_located((By.CSS_SELECTOR, "th.sorted")), "the sorted processors")
        rows = d.find_elements(By.CSS_SELECTOR, "table.processors tbody tr")
        medians = [float(r.find_elements(By.TAG_NAME, "td")[2].text) for r in rows]
        self.assertEqual(medians, sorted(medians))
        self.assertIn("GenuineIntel(6/5/2)", [r.find_elements(By.TAG_NAME, "td")[0].text for r in rows])

    def test_a_real_run_is_posted_and_ranked(self):
        d = self.driver
        self.fill_form("実機テスト", self.report, "dd.name")
        self.assertRegex(d.current_url, r"/posts/\d+$")
        self.assertEqual(d.find_element(By.CSS_SELECTOR, "dd.name").text, "実機テスト")
        total = re.search(r"^\s*([0-9.E+-]+) Sec\.$", self.report, re.M).group(1)
        place = int(re.search(r"(\d+) 位", d.find_element(By.CSS_SELECTOR, "dl.post").text).group(1))
        self.assertEqual(d.find_element(By.CSS_SELECTOR, "pre.report").text.splitlines()[0], "[[[ KAVRO5 RESULT ]]]")

        d.get(self.base + "/")
        rows = d.find_elements(By.CSS_SELECTOR, "table.ranking tbody tr")
        names = [r.find_elements(By.TAG_NAME, "td")[11].text for r in rows]
        totals = [float(r.find_elements(By.TAG_NAME, "td")[1].text) for r in rows]
        self.assertEqual(totals, sorted(totals))
        self.assertIn("実機テスト", names)
        mine = names.index("実機テスト")
        self.assertEqual(float(rows[mine].find_elements(By.TAG_NAME, "td")[1].text), float(total))
        self.assertEqual(int(rows[mine].find_elements(By.TAG_NAME, "td")[0].text), place)

    def test_a_script_in_the_name_is_text(self):
        d = self.driver
        hostile = "<script>document.title='pwned'</script>"  # within the 40 characters of a name
        self.fill_form(hostile, report_blocks()[0], "dd.name")
        self.assertEqual(d.find_element(By.CSS_SELECTOR, "dd.name").text, hostile)
        self.assertIn(hostile, d.title)  # the title names the post: as text, and no script ran
        d.get(self.base + "/")
        self.assertEqual(d.title, "ランキング - KAVRO5 計測結果掲示板")
        self.assertTrue(any(hostile == a.text for a in d.find_elements(By.CSS_SELECTOR, "table.ranking a")))

    def test_a_comment_keeps_its_lines_and_the_computer_stays_hidden(self):
        d = self.driver
        d.get(self.base + "/posts/new")
        self.wait_for(EC.presence_of_element_located((By.CSS_SELECTOR, "form.new")), "the post form")
        self.assertTrue(d.find_element(By.NAME, "hide_private").is_selected())  # on unless unticked
        d.find_element(By.NAME, "comment").send_keys("一行目\n二行目")
        d.find_element(By.NAME, "report").send_keys(report_blocks()[0])
        form = d.find_element(By.CSS_SELECTOR, "form.new")
        form.find_element(By.CSS_SELECTOR, "button[type=submit]").click()
        self.wait_for(gone(form), "the form page to go")
        self.wait_for(EC.presence_of_element_located((By.CSS_SELECTOR, "p.comment")), "p.comment")
        self.assertRegex(d.current_url, r"/posts/\d+$")
        self.assertEqual(d.find_element(By.CSS_SELECTOR, "p.comment").text.splitlines(), ["一行目", "二行目"])
        report = d.find_element(By.CSS_SELECTOR, "pre.report").text
        self.assertIn("# Computer Name: (hidden)", report)
        self.assertNotIn("/home/user/bench", report)

    def test_a_paste_that_is_no_report_shows_the_message(self):
        d = self.driver
        self.fill_form("誰か", "これは計測結果ではありません", "p.message")
        message = d.find_element(By.CSS_SELECTOR, "p.message").text
        self.assertIn("計測結果として読み取れませんでした", message)
        self.assertEqual(d.find_element(By.NAME, "report").get_attribute("value"), "これは計測結果ではありません")
        self.assertEqual(d.find_element(By.NAME, "name").get_attribute("value"), "誰か")


if __name__ == "__main__":
    if not CHROMIUM or not DRIVER:
        print("SKIP: chromium or chromium-driver is not installed")
        sys.exit(77)
    unittest.main(verbosity=2)
