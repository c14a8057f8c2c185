// The editor's own texts for the operator: prompts of the command line and its messages.
#pragma once

namespace qx::text {

inline constexpr const char* SelectFirst = "请先选取对象";
inline constexpr const char* CommandPending = "上次操作尚未完成，按 Esc 即可终止";
inline constexpr const char* FinishFirst = "请结束你尚未完成的操作再继续";
// Shown by DrawingCommandLine for a character outside the IsCommandChar range and for a single
// character that is not a digit.
inline constexpr const char* InvalidCharacter = "无效字符";
// Shown when the characters are allowed but do not evaluate to a number, or when a comma appears
// where one number is expected.
inline constexpr const char* SyntaxError = "语法错误";
inline constexpr const char* PositiveNumber = "此值必须为大于0的有效数字";
inline constexpr const char* WholeCount = "行数和列数必须为大于0的整数";
inline constexpr const char* ArrayTooLarge = "阵列生成的图形过多，请减少行数或列数";

// The letters in brackets are the option keys and the text in angle brackets is what Enter takes,
// so the wording must change together with the key handling.
inline constexpr const char* PromptBasePoint =
    "请指定一个基点或[中心点(G)/左上角(E)/左下角(C)/右上角(U)/右下角(M)/左中心(D)/右中心(J)/上中心(T)/下中心(B)]<中心点>：";
inline constexpr const char* PromptDistance = "请输入两轴的移动距离[X,Y]或[插入点位置(P)]<0,0>：";
inline constexpr const char* PromptInsertion = "请输入插入点坐标[X,Y]或[移动距离(D)]<基点>：";
inline constexpr const char* PromptAngle = "请输入旋转角度<0>：";

// Drawing tools.
inline constexpr const char* PromptStartPoint = "请指定一个起点坐标[X,Y]：";
inline constexpr const char* PromptNextPoint = "请指定下一个点坐标[X,Y]：";
inline constexpr const char* PromptRectCorner = "请指定矩形对角坐标[X,Y]：";
inline constexpr const char* PromptArcStart = "请指定一个圆弧起点坐标[X,Y]：";
inline constexpr const char* PromptArcEnd = "请指定一个圆弧终点坐标[X,Y]：";
inline constexpr const char* PromptArcPoint = "请指定圆弧任一点坐标[X,Y]：";
inline constexpr const char* PromptCircleCentre = "请指定圆心坐标[X,Y]：";
inline constexpr const char* PromptEllipseCentre = "请指定椭圆心坐标[X,Y]：";
// A is the horizontal and B the vertical semi-axis, measured from the centre, not the full width
// and height.
inline constexpr const char* PromptEllipseAxes = "请指定水平轴A和垂直轴B的长度[A,B]：";
inline constexpr const char* PromptCircleRadius = "请指定圆的半径长度：";
// Typed in degrees; DrawingCommandLine converts the value to a parametric angle.
inline constexpr const char* PromptEllipseStartAngle = "请指定椭圆的起角：";
inline constexpr const char* PromptEllipseEndAngle = "请指定椭圆的终角：";

} // namespace qx::text
