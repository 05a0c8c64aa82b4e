<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>QObject</name>
    <message>
        <source>打开方式</source>
        <translation>Open with</translation>
    </message>
</context>
<context>
    <name>brenquil::BookSearch</name>
    <message>
        <source>正在建立索引 %1</source>
        <translation>Building the index %1</translation>
    </message>
    <message>
        <source>无法查找</source>
        <translation>Cannot search</translation>
    </message>
    <message>
        <source>本书的搜索索引无法使用，改为逐篇查找。</source>
        <translation>This book&apos;s search index cannot be used; searching note by note instead.</translation>
    </message>
    <message>
        <source>没有找到</source>
        <translation>Nothing found</translation>
    </message>
    <message numerus="yes">
        <source>%n 篇</source>
        <translation>
            <numerusform>%n note</numerusform>
            <numerusform>%n notes</numerusform>
        </translation>
    </message>
    <message>
        <source>（已读 %1）</source>
        <translation> (%1 read)</translation>
    </message>
    <message>
        <source>本篇第 %1 处，共 %2 处</source>
        <translation>Match %1 of %2 in this note</translation>
    </message>
</context>
<context>
    <name>brenquil::BookSession</name>
    <message>
        <source>请输入密码</source>
        <translation>Please enter the password</translation>
    </message>
    <message>
        <source>密码不对，笔记库没有打开。</source>
        <translation>Wrong password: the book was not opened.</translation>
    </message>
</context>
<context>
    <name>brenquil::EmptyHint</name>
    <message>
        <source>&lt;p style=&apos;font-size:16pt&apos;&gt;&lt;b&gt;打开一本笔记库&lt;/b&gt;&lt;/p&gt;&lt;p&gt;把 &lt;b&gt;.bbg&lt;/b&gt; 文件拖到这里，&lt;br&gt;或按 &lt;b&gt;Ctrl+O&lt;/b&gt;，&lt;br&gt;或在窗口上点右键，选“打开笔记库BBG”。&lt;/p&gt;&lt;p&gt;F1 列出全部快捷键。&lt;/p&gt;</source>
        <translation>&lt;p style=&apos;font-size:16pt&apos;&gt;&lt;b&gt;Open a book&lt;/b&gt;&lt;/p&gt;&lt;p&gt;Drop a &lt;b&gt;.bbg&lt;/b&gt; file here,&lt;br&gt;or press &lt;b&gt;Ctrl+O&lt;/b&gt;,&lt;br&gt;or right-click the window and choose “Open book (BBG)”.&lt;/p&gt;&lt;p&gt;F1 lists every shortcut.&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>brenquil::NoteExport</name>
    <message>
        <source>无法打印。</source>
        <translation>Cannot print.</translation>
    </message>
    <message>
        <source>导出为 PDF</source>
        <translation>Export to PDF</translation>
    </message>
    <message>
        <source>无法写入：%1</source>
        <translation>Cannot write %1</translation>
    </message>
    <message numerus="yes">
        <source>已导出 %n 篇笔记：%1</source>
        <translation>
            <numerusform>Exported %n note to %1</numerusform>
            <numerusform>Exported %n notes to %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>brenquil::NoteView</name>
    <message>
        <source>找不到“%1”：没有这个文件、文件夹或网址。</source>
        <translation>Cannot find &quot;%1&quot;: no such file, folder or address.</translation>
    </message>
    <message>
        <source>没有能打开它的程序：%1</source>
        <translation>No program could open it: %1</translation>
    </message>
    <message>
        <source>[注释]:</source>
        <translation>[Note]:</translation>
    </message>
    <message>
        <source>]输入密码</source>
        <translation>] password</translation>
    </message>
    <message>
        <source>密码不对，笔记没有显示。</source>
        <translation>Wrong password: the note was not shown.</translation>
    </message>
    <message>
        <source>没有能打开网页链接的程序。网址：%1</source>
        <translation>No program opens web links. The address: %1</translation>
    </message>
</context>
<context>
    <name>brenquil::ReadingMenu</name>
    <message>
        <source>复制	Ctrl+C</source>
        <translation>Copy	Ctrl+C</translation>
    </message>
    <message>
        <source>在全书中查找选中的文字</source>
        <translation>Find the selection in the book</translation>
    </message>
    <message>
        <source>导出为 PDF…</source>
        <translation>Export to PDF…</translation>
    </message>
    <message>
        <source>导出本篇及下级为 PDF…</source>
        <translation>Export to PDF with the branch below…</translation>
    </message>
    <message>
        <source>加入书签</source>
        <translation>Add a bookmark</translation>
    </message>
    <message>
        <source>放大</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>缩小</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>原大</source>
        <translation>Actual size</translation>
    </message>
    <message>
        <source>夜间阅读</source>
        <translation>Dark reading mode</translation>
    </message>
    <message>
        <source>后退</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>前进</source>
        <translation>Forward</translation>
    </message>
</context>
<context>
    <name>brenquil::ReadingPlace</name>
    <message>
        <source>书签</source>
        <translation>Bookmarks</translation>
    </message>
    <message>
        <source>加入书签</source>
        <translation>Add a bookmark</translation>
    </message>
    <message>
        <source>删除书签</source>
        <translation>Remove a bookmark</translation>
    </message>
    <message>
        <source>已在书签中：%1</source>
        <translation>Already bookmarked: %1</translation>
    </message>
    <message>
        <source>书签已满，没有加入。</source>
        <translation>No room for more bookmarks; not added.</translation>
    </message>
    <message>
        <source>已加入书签：%1</source>
        <translation>Bookmarked: %1</translation>
    </message>
    <message>
        <source>（加锁的笔记）</source>
        <translation>(locked note)</translation>
    </message>
</context>
<context>
    <name>brenquil::SearchBar</name>
    <message>
        <source>查找全书</source>
        <translation>Search the book</translation>
    </message>
    <message>
        <source>上一处 (Shift+F3)</source>
        <translation>Previous match (Shift+F3)</translation>
    </message>
    <message>
        <source>下一处 (F3)</source>
        <translation>Next match (F3)</translation>
    </message>
    <message>
        <source>关闭 (Esc)</source>
        <translation>Close (Esc)</translation>
    </message>
</context>
<context>
    <name>brenquil::SearchResultDelegate</name>
    <message>
        <source>（顶层）</source>
        <translation>(top level)</translation>
    </message>
</context>
<context>
    <name>brenquil::Shortcuts</name>
    <message>
        <source>查找全书</source>
        <translation>Search the book</translation>
    </message>
    <message>
        <source>下一处、上一处</source>
        <translation>Next, previous match</translation>
    </message>
    <message>
        <source>筛选目录</source>
        <translation>Filter the contents</translation>
    </message>
    <message>
        <source>在目录中移动，停下片刻即打开笔记；Enter 立即打开</source>
        <translation>Move in the contents; the note opens after a short pause, Enter opens it at once</translation>
    </message>
    <message>
        <source>后退、前进</source>
        <translation>Back, forward</translation>
    </message>
    <message>
        <source>下一篇、上一篇</source>
        <translation>Next, previous note</translation>
    </message>
    <message>
        <source>翻页，到头接着下一篇</source>
        <translation>Page down, up; on into the next note at the end</translation>
    </message>
    <message>
        <source>放大、缩小、原大</source>
        <translation>Zoom in, out, actual size</translation>
    </message>
    <message>
        <source>夜间阅读</source>
        <translation>Dark reading mode</translation>
    </message>
    <message>
        <source>加入书签</source>
        <translation>Add a bookmark</translation>
    </message>
    <message>
        <source>打印本篇</source>
        <translation>Print the note</translation>
    </message>
    <message>
        <source>打开笔记库</source>
        <translation>Open a book</translation>
    </message>
    <message>
        <source>快捷键一览</source>
        <translation>Keyboard shortcuts</translation>
    </message>
    <message>
        <source>空格</source>
        <translation>Space</translation>
    </message>
    <message>
        <source>Shift+空格</source>
        <translation>Shift+Space</translation>
    </message>
    <message>
        <source>Ctrl+加号</source>
        <translation>Ctrl+Plus</translation>
    </message>
    <message>
        <source>Ctrl+减号</source>
        <translation>Ctrl+Minus</translation>
    </message>
</context>
<context>
    <name>brenquil::SkinFrame</name>
    <message>
        <source>改变图标</source>
        <translation>Change the icon</translation>
    </message>
    <message>
        <source>改变上侧左图</source>
        <translation>Change the top left picture</translation>
    </message>
    <message>
        <source>设置上侧左图宽度</source>
        <translation>Set the top left picture&apos;s width</translation>
    </message>
    <message>
        <source>改变上侧中图</source>
        <translation>Change the top middle picture</translation>
    </message>
    <message>
        <source>改变上侧右图</source>
        <translation>Change the top right picture</translation>
    </message>
    <message>
        <source>设置上侧右图宽度</source>
        <translation>Set the top right picture&apos;s width</translation>
    </message>
    <message>
        <source>设置上侧整体高度</source>
        <translation>Set the top side&apos;s height</translation>
    </message>
    <message>
        <source>改变下侧左图</source>
        <translation>Change the bottom left picture</translation>
    </message>
    <message>
        <source>设置下侧左图宽度</source>
        <translation>Set the bottom left picture&apos;s width</translation>
    </message>
    <message>
        <source>改变下侧中图</source>
        <translation>Change the bottom middle picture</translation>
    </message>
    <message>
        <source>改变下侧右图</source>
        <translation>Change the bottom right picture</translation>
    </message>
    <message>
        <source>设置下侧右图宽度</source>
        <translation>Set the bottom right picture&apos;s width</translation>
    </message>
    <message>
        <source>设置下侧整体高度</source>
        <translation>Set the bottom side&apos;s height</translation>
    </message>
    <message>
        <source>改变左侧上图</source>
        <translation>Change the left upper picture</translation>
    </message>
    <message>
        <source>设置左侧上图高度</source>
        <translation>Set the left upper picture&apos;s height</translation>
    </message>
    <message>
        <source>改变左侧中图</source>
        <translation>Change the left middle picture</translation>
    </message>
    <message>
        <source>改变左侧下图</source>
        <translation>Change the left lower picture</translation>
    </message>
    <message>
        <source>设置左侧下图高度</source>
        <translation>Set the left lower picture&apos;s height</translation>
    </message>
    <message>
        <source>设置左侧整体宽度</source>
        <translation>Set the left side&apos;s width</translation>
    </message>
    <message>
        <source>改变右侧上图</source>
        <translation>Change the right upper picture</translation>
    </message>
    <message>
        <source>设置右侧上图高度</source>
        <translation>Set the right upper picture&apos;s height</translation>
    </message>
    <message>
        <source>改变右侧中图</source>
        <translation>Change the right middle picture</translation>
    </message>
    <message>
        <source>改变右侧下图</source>
        <translation>Change the right lower picture</translation>
    </message>
    <message>
        <source>设置右侧下图高度</source>
        <translation>Set the right lower picture&apos;s height</translation>
    </message>
    <message>
        <source>设置右侧整体宽度</source>
        <translation>Set the right side&apos;s width</translation>
    </message>
    <message>
        <source>改变列表背景图</source>
        <translation>Change the list background picture</translation>
    </message>
    <message>
        <source>改变正文背景图</source>
        <translation>Change the text background picture</translation>
    </message>
    <message>
        <source>后退 (Alt+←)</source>
        <translation>Back (Alt+←)</translation>
    </message>
    <message>
        <source>前进 (Alt+→)</source>
        <translation>Forward (Alt+→)</translation>
    </message>
    <message>
        <source>清除所有图</source>
        <translation>Clear all pictures</translation>
    </message>
    <message>
        <source>打开界面方案...</source>
        <translation>Open interface scheme...</translation>
    </message>
    <message>
        <source>保存此界面方案</source>
        <translation>Save this interface scheme</translation>
    </message>
</context>
<context>
    <name>brenquil::TBrenquilExeBook</name>
    <message>
        <source>无法读取：%1</source>
        <translation>Cannot read %1</translation>
    </message>
    <message>
        <source>找不到文件：%1</source>
        <translation>No such file: %1</translation>
    </message>
    <message>
        <source>找不到笔记：%1</source>
        <translation>No such note: %1</translation>
    </message>
    <message>
        <source>打开笔记库BBG</source>
        <translation>Open book (BBG)</translation>
    </message>
    <message>
        <source>阅读</source>
        <translation>Reading</translation>
    </message>
    <message>
        <source>导出为 PDF…</source>
        <translation>Export to PDF…</translation>
    </message>
    <message>
        <source>导出本篇及下级为 PDF…</source>
        <translation>Export to PDF with the branch below…</translation>
    </message>
    <message>
        <source>忘记阅读位置</source>
        <translation>Forget reading positions</translation>
    </message>
    <message>
        <source>快捷键</source>
        <translation>Keyboard shortcuts</translation>
    </message>
    <message>
        <source>查找…</source>
        <translation>Find…</translation>
    </message>
    <message>
        <source>筛选目录…</source>
        <translation>Filter the contents…</translation>
    </message>
    <message>
        <source>夜间阅读</source>
        <translation>Dark reading mode</translation>
    </message>
    <message>
        <source>快捷键一览</source>
        <translation>Keyboard shortcuts</translation>
    </message>
</context>
<context>
    <name>brenquil::TreeFilter</name>
    <message>
        <source>筛选目录</source>
        <translation>Filter the contents</translation>
    </message>
</context>
</TS>
