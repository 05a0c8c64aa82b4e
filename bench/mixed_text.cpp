/*
 * Generates repeatable Chinese and English text for benchmarks from a single 32-bit xorshift
 * state. Every random choice comes from next(). draw picks words from fixed lists with Zipf
 * weights, so earlier list entries come up more often, and chineseSentence and englishSentence
 * fill one of several templates with drawn words. note builds a titled note by alternating short
 * runs of sentences in the two languages until a byte budget is reached, ending paragraphs at
 * random, and sometimes adds a pop-up or sets locked. The same seed always gives the same sequence
 * of notes.
 */
#include "bench/mixed_text.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace brenquil::bench {
namespace {

// Word lists, commonest first: the Zipf draw follows this order.
const char* const kNouns[] = {
    "时间", "问题", "朋友", "学生", "老师", "工作", "东西", "地方", "生活", "天气",
    "城市", "世界", "国家", "孩子", "家人", "方法", "事情", "电脑", "手机", "学校",
    "历史", "文化", "经济", "社会", "科学", "技术", "语言", "文字", "书籍", "文章",
    "故事", "电影", "音乐", "艺术", "季节", "春天", "夏天", "秋天", "冬天", "周末",
    "假期", "公司", "会议", "项目", "计划", "目标", "结果", "原因", "办法", "经验",
    "能力", "机会", "条件", "环境", "自然", "河流", "森林", "花园", "公园", "医院",
    "银行", "商店", "市场", "餐厅", "厨房", "房间", "窗户", "桌子", "椅子", "网络",
    "软件", "数据", "信息", "系统", "程序", "文件", "图片", "声音", "颜色", "味道",
    "身体", "健康", "心情", "感情", "想法", "意见", "建议", "习惯", "兴趣", "爱好",
    "运动", "比赛", "地图", "道路", "火车", "飞机", "汽车", "车站", "机场", "街道",
    "邻居", "父母", "医生", "作者", "读者", "记者", "农民", "工人", "水果", "苹果",
    "米饭", "面条", "茶叶", "咖啡", "牛奶", "早饭", "晚饭", "节日", "春节", "礼物",
    "照片", "日记", "笔记", "课程", "考试", "作业", "成绩", "答案", "题目", "平方根",
    "方程", "函数", "公式", "几何", "物理", "化学", "生物", "地理", "哲学", "宇宙",
    "星星", "月亮", "太阳", "海洋", "雨水", "雪花", "风景", "空气", "阳光", "山峰",
    "草原", "沙漠", "岛屿", "湖泊", "桥梁", "博物馆", "图书馆", "实验室", "操场", "宿舍",
    "小说", "诗歌", "散文", "报纸", "杂志", "词典", "字典", "汉字", "拼音", "语法",
    "词语", "句子", "段落", "标题", "目录", "索引", "密码", "钥匙", "门口", "楼梯",
    "电梯", "灯光", "钟表", "日历", "节奏", "旋律", "乐器", "钢琴", "吉他", "舞蹈",
    "绘画", "书法", "茶馆", "饺子", "包子", "豆腐", "青菜", "鸡蛋", "西瓜", "葡萄",
};
const char* const kVerbs[] = {
    "喜欢", "学习", "需要", "觉得", "知道", "希望", "开始", "准备", "讨论", "研究",
    "解决", "发现", "认为", "完成", "参加", "决定", "选择", "使用", "提高", "发展",
    "改变", "保护", "了解", "理解", "记得", "忘记", "介绍", "说明", "阅读", "整理",
    "计算", "比较", "分析", "练习", "复习", "检查", "安排", "照顾", "帮助", "支持",
    "等待", "回答", "提出", "描述", "记录", "修改", "翻译", "收集", "欣赏", "拜访",
};
const char* const kAdjectives[] = {
    "重要", "简单", "有趣", "复杂", "美丽", "安静", "热闹", "干净", "清楚", "容易",
    "困难", "特别", "普通", "新鲜", "温暖", "寒冷", "快乐", "认真", "方便", "舒服",
    "漂亮", "古老", "现代", "年轻", "明亮", "奇怪", "危险", "安全", "丰富", "精彩",
};
const char* const kAdverbs[] = {"非常", "已经", "一直", "常常", "总是", "也许", "终于", "突然",
                                "慢慢地", "马上", "仍然", "比较", "十分", "真的", "一起", "又"};
const char* const kSubjects[] = {"我", "我们", "他", "她", "大家", "他们", "你", "老师", "同学们",
                                 "我的朋友", "妈妈", "爸爸", "这位作者", "邻居们"};
const char* const kTimes[] = {"今天", "昨天", "明天", "最近", "以前", "后来", "现在", "每天",
                              "上午", "下午", "晚上", "去年", "这个星期", "周末的时候"};
const char* const kAmounts[] = {"一个", "很多", "一些", "几个", "两个", "许多", "这个", "那个", "每个"};
const char* const kLinks[] = {"但是", "因为", "所以", "而且", "如果", "虽然", "然后", "于是", "其实", "另外"};

const char* const kEnNouns[] = {
    "time",    "note",     "book",    "weather", "friend",  "city",    "river",   "garden",  "market",
    "morning", "history",  "music",   "season",  "teacher", "student", "problem", "answer",  "window",
    "letter",  "picture",  "journey", "station", "bridge",  "mountain", "language", "word",   "chapter",
    "idea",    "question", "family",  "kitchen", "recipe",  "tea",     "coffee",  "school",  "lesson",
    "square",  "root",     "equation", "number", "theory",  "system",  "program", "file",    "index",
    "museum",  "library",  "village", "forest",  "island",  "harbour", "festival", "lantern", "dumpling",
    "poem",    "story",    "paper",   "diary",   "map",     "road",    "train",   "plane",   "street",
};
const char* const kEnVerbs[] = {"reads", "writes", "finds", "needs", "likes", "visits", "explains",
                                "remembers", "changes", "builds", "opens", "shows", "follows", "keeps",
                                "describes", "compares", "solves", "collects", "translates", "checks"};
const char* const kEnAdjectives[] = {"important", "simple", "quiet", "old", "new", "busy", "clean",
                                     "bright", "strange", "useful", "small", "large", "warm", "cold",
                                     "careful", "modern", "ancient", "green", "early", "late"};
const char* const kEnSubjects[] = {"I", "We", "She", "He", "They", "My friend", "The teacher", "Everyone",
                                   "The author", "Our neighbour"};
const char* const kEnPlaces[] = {"in the morning", "after lunch", "near the river", "at the station",
                                 "in the library", "on the bridge", "during the festival", "before dinner",
                                 "in Beijing", "in Shanghai", "in 2019", "on Monday", "at 7 o'clock"};

// Cumulative Zipf weights (exponent 1) of a list of n words.
std::vector<double> zipf(std::size_t n) {
  std::vector<double> c(n);
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) c[i] = sum += 1.0 / static_cast<double>(i + 1);
  for (double& v : c) v /= sum;
  return c;
}

template <std::size_t N>
const char* draw(const char* const (&words)[N], MixedText& r) {
  static const std::vector<double> cumulative = zipf(N);
  const double u = (r.next() >> 8) * (1.0 / 16777216.0);
  const auto at = std::upper_bound(cumulative.begin(), cumulative.end(), u) - cumulative.begin();
  return words[std::min<std::size_t>(static_cast<std::size_t>(at), N - 1)];
}

// Capitalises only an ASCII lower-case first byte. Empty strings and non-ASCII starts come back
// unchanged.
std::string capitalised(std::string s) {
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

}  // namespace

// Multiplies the seed by a constant and adds one to make the state. All later output depends on
// this word alone.
MixedText::MixedText(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}

// Applies xorshift steps by 13, 17 and 5 in place and returns the new state.
std::uint32_t MixedText::next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return state_;
}

std::string MixedText::chineseSentence() {
  MixedText& r = *this;
  // These nine draws happen before the template is chosen, whichever template wins. Templates 2, 6
  // and 7 then draw one more word each.
  const std::string n1 = draw(kNouns, r), n2 = draw(kNouns, r), n3 = draw(kNouns, r);
  const std::string v = draw(kVerbs, r), a = draw(kAdjectives, r), d = draw(kAdverbs, r);
  const std::string s = draw(kSubjects, r), t = draw(kTimes, r), q = draw(kAmounts, r);
  // Eight templates. Templates 4, 5 and 6 use only some of the drawn words.
  switch (next() % 8) {
    case 0: return t + "，" + s + d + v + q + a + "的" + n1 + "。";
    case 1: return s + d + v + n1 + "和" + n2 + "。";
    case 2: return std::string(draw(kLinks, r)) + n1 + d + a + "，" + s + v + "了" + n2 + "。";
    case 3: return "关于" + n1 + "的" + n2 + "，" + s + "想" + v + "一下" + n3 + "。";
    case 4: return "这个" + n1 + d + a + "，" + s + t + "要" + v + "它。";
    case 5: return s + "在" + n1 + "里" + v + n2 + "，觉得" + n3 + "很" + a + "。";
    case 6: return n1 + "是" + n2 + "的" + n3 + "，" + std::string(draw(kLinks, r)) + s + v + "它。";
    default: return t + s + "和" + std::string(draw(kSubjects, r)) + "一起" + v + n1 + "，" + n2 + "很" + a + "。";
  }
}

std::string MixedText::englishSentence() {
  MixedText& r = *this;
  const std::string n1 = draw(kEnNouns, r), n2 = draw(kEnNouns, r), v = draw(kEnVerbs, r);
  const std::string a = draw(kEnAdjectives, r), s = draw(kEnSubjects, r), p = draw(kEnPlaces, r);
  // Five templates. The last one adds a count from 1 to 100 and makes the noun plural by appending
  // "s".
  switch (next() % 5) {
    case 0: return s + " " + v + " the " + a + " " + n1 + " " + p + ".";
    case 1: return "The " + n1 + " of the " + n2 + " is " + a + ".";
    case 2: return capitalised(p) + ", " + s + " " + v + " a " + n1 + " about the " + n2 + ".";
    case 3: return "A " + a + " " + n1 + " " + v + " the " + n2 + ", and the " + std::string(draw(kEnNouns, r)) +
                   " stays " + std::string(draw(kEnAdjectives, r)) + ".";
    default: return s + " " + v + " " + std::to_string(next() % 100 + 1) + " " + n1 + "s " + p + ".";
  }
}

// The title is two Chinese nouns run together, a capitalised English noun, and a number from 0 to
// 999.
MixedNote MixedText::note(std::size_t bytes) {
  MixedNote n;
  n.title = std::string(draw(kNouns, *this)) + draw(kNouns, *this) + " " + capitalised(draw(kEnNouns, *this)) + " " +
            std::to_string(next() % 1000);
  // Chinese and English sentences by turns of a few, keeping the two languages at about half
  // the bytes each.
  std::size_t total = 0, chinese = 0;
  std::string paragraph;
  while (total < bytes) {
    // The next run is Chinese while Chinese bytes are at most half the total. The first run is
    // therefore Chinese, since 0 <= 0. With total 100 and chinese 40, the next run is Chinese too.
    const bool inChinese = chinese * 2 <= total;
    // A run has 1 to 3 sentences and stops early once the budget is reached, so the total can pass
    // bytes by up to one sentence.
    for (std::uint32_t k = next() % 3 + 1; k > 0 && total < bytes; --k) {
      const std::string s = inChinese ? chineseSentence() : englishSentence();
      // English sentences get a leading space unless they start the paragraph. Chinese sentences
      // join with no space.
      paragraph += (paragraph.empty() || inChinese ? "" : " ") + s;
      total += s.size();
      if (inChinese) chinese += s.size();
    }
    // One run in three ends the paragraph, and the final run always does, so no text is lost. A
    // budget of 0 skips the loop and leaves no paragraphs.
    if (next() % 3 == 0 || total >= bytes) {
      n.paragraphs.push_back(std::move(paragraph));
      paragraph.clear();
    }
  }
  // One note in twenty gets a one-paragraph pop-up, and one in a hundred is locked.
  if (next() % 20 == 0) n.popup = {chineseSentence() + " " + englishSentence()};
  n.locked = next() % 100 == 0;
  return n;
}

}  // namespace brenquil::bench
